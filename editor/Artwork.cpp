#include "editor/Artwork.h"

std::shared_ptr<const fenwa::ArtworkSet> fenwa::requestArtwork()
{
    return std::make_shared<const ArtworkSet>();
}
