#!/bin/sh
# Installs everything the project needs to build, run and test, from Debian 12's packages.
set -e
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config ccache python3 git \
    juce-modules-source \
    libasound2-dev libjack-jackd2-dev jackd2 libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev \
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev \
    libgl-dev libglu1-mesa-dev \
    libssl-dev openssl ca-certificates libicu-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    clang clang-14 libclang-rt-14-dev \
    xvfb xauth fonts-dejavu-core fonts-open-sans \
    python3-pil python3-numpy fonts-linuxlibertine
