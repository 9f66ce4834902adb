"""A small model of the plug-in's tone search, enough to check what the factory
catalogue must answer to a few telling requests before the catalogue is written.

It folds text the way the search does (case folding, Serbian Cyrillic to Latin,
compatibility decomposition, marks removed), recognises the lexicon's aliases,
and ranks presets by profile closeness, bank and words. The everyday phrases of
the real search are left out: none of the requests checked here uses them.
"""
import unicodedata

STOP = set("a an the for to of and with in i za sa na u ton tone sound zvuk zelim want guitar "
           "gitaru koji that with mi please molim me".split())
NEG = ["no", "not", "without", "bez", "nema", "ni", "ne"]
RESET = ["but", "ali", "with", "sa"]

SERBIAN = {"а": "a", "б": "b", "в": "v", "г": "g", "д": "d", "ђ": "dj", "е": "e", "ж": "z",
           "з": "z", "и": "i", "ј": "j", "к": "k", "л": "l", "љ": "lj", "м": "m", "н": "n",
           "њ": "nj", "о": "o", "п": "p", "р": "r", "с": "s", "т": "t", "ћ": "c", "у": "u",
           "ф": "f", "х": "h", "ц": "c", "ч": "c", "џ": "dz", "ш": "s", "đ": "dj"}

WEIGHTS = {"gain": 2.0, "space": 1.5, "width": 1.25, "attack": 1.25, "tightness": 1.25}


def fold_char(c):
    if ord(c) < 0xA0:
        return c.lower() if "A" <= c <= "Z" else c
    folded = "".join(SERBIAN.get(x, x) for x in c.casefold())
    return "".join(x for x in unicodedata.normalize("NFKD", folded) if unicodedata.combining(x) == 0)


def normalize(text):
    return "".join(fold_char(c) for c in text)


def tokens(text):
    result, word = [], ""
    for c in normalize(text):
        if "a" <= c <= "z" or "0" <= c <= "9":
            word += c
            continue
        if word:
            result.append(word)
            word = ""
        if c in "\n!,.;":
            result.append(c)
    if word:
        result.append(word)
    return result


def content_word(token):
    return bool(token) and ("a" <= token[0] <= "z" or "0" <= token[0] <= "9") \
        and token not in STOP and token not in NEG and token not in RESET


def round6(x):
    scaled = abs(x) * 1_000_000
    whole = int(scaled + 0.5)
    return (whole if x >= 0 else -whole) / 1_000_000


class Search:
    def __init__(self, lexicon, records):
        self.concepts = lexicon["concepts"]
        self.phrases = []
        for concept in self.concepts:
            for alias in concept["aliases"]:
                t = tokens(alias)
                if t:
                    self.phrases.append((t, concept))
        self.phrases.sort(key=lambda p: (-len(p[0]), " ".join(p[0]), p[1]["id"]))
        self.records = records
        self.words = [self.canonical(" ".join([r["name"], r["description"]] + r["tags"]))
                      for r in records]

    def match(self, t, i):
        for phrase, concept in self.phrases:
            if i + len(phrase) <= len(t) and t[i:i + len(phrase)] == phrase:
                return phrase, concept
        return None

    def canonical(self, text):
        t, i, result = tokens(text), 0, set()
        while i < len(t):
            found = self.match(t, i)
            if found:
                result.add("@" + found[1]["id"])
                i += len(found[0])
            else:
                if content_word(t[i]):
                    result.add(t[i])
                i += 1
        return result

    def parse(self, text):
        t = tokens(text)
        intent = {"concepts": [], "targets": {}, "preferred": set(), "avoided": set(),
                  "required": set(), "forbidden": set(), "coverage": 0.0}
        lists, covered, negate, i = {}, set(), False, 0
        while i < len(t):
            if not ("a" <= t[i][0] <= "z" or "0" <= t[i][0] <= "9"):
                negate, i = False, i + 1
                continue
            found = self.match(t, i)
            if not found:
                negate = True if t[i] in NEG else (negate and t[i] not in RESET)
                i += 1
                continue
            phrase, concept = found
            negated = negate and not concept.get("idiom", False)
            key = concept["id"] + ("-" if negated else "+")
            covered.update(range(i, i + len(phrase)))
            if key not in intent["concepts"]:
                intent["concepts"].append(key)
                for dim, v in concept["targets"].items():
                    lists.setdefault(dim, []).append(1 - v if negated else v)
                (intent["avoided"] if negated else intent["preferred"]).update(concept["banks"])
                (intent["forbidden"] if negated else intent["required"]).update(concept["requires"])
                (intent["required"] if negated else intent["forbidden"]).update(concept["forbids"])
            i += len(phrase)
        intent["targets"] = {dim: sum(v) / len(v) for dim, v in sorted(lists.items())}
        content = [k for k, tok in enumerate(t) if content_word(tok)]
        if content:
            intent["coverage"] = round6(sum(1 for k in content if k in covered) / len(content))
        intent["words"] = self.canonical(text)
        return intent

    def search(self, text):
        intent = self.parse(text)
        items = []
        for k, p in enumerate(self.records):
            if p["bankCode"] in intent["avoided"]:
                continue
            flags = p["featureFlags"]
            if not all(flags.get(f, False) for f in intent["required"]):
                continue
            if any(flags.get(f, False) for f in intent["forbidden"]):
                continue
            words = intent["words"]
            word_score = len(words & self.words[k]) / len(words) if words else 0
            exact = normalize(text.strip()) == normalize(p["name"])
            text_score = 1 if exact else word_score
            score = top = 0.0
            reasons = []
            if intent["targets"]:
                sum_wd = sum_w = 0.0
                for dim, target in intent["targets"].items():
                    d = abs(p["searchProfile"].get(dim, 0) - target)
                    w = WEIGHTS.get(dim, 1.0)
                    if round6(d) <= 0.25:
                        reasons.append(dim + (" profile" if d <= 0.25 else " differs from preference"))
                    sum_wd += w * d
                    sum_w += w
                score, top = 0.7 * (1 - sum_wd / sum_w), 0.7
            if intent["preferred"]:
                score += 0.2 if p["bankCode"] in intent["preferred"] else 0
                top += 0.2
            if words and not (intent["concepts"] and not intent["targets"] and not intent["preferred"]):
                score += 0.1 * text_score
                top += 0.1
            final = 1.0 if exact else (round6(score / top) if top > 0 else 0.75)
            reasons += [f + " enabled" for f in sorted(intent["required"])]
            reasons += ["No " + f for f in sorted(intent["forbidden"])]
            if final >= 0.35:
                items.append({"id": p["id"], "score": final, "exact": exact, "reasons": reasons})
        items.sort(key=lambda it: (not it["exact"], -it["score"], it["id"]))
        tier = ""
        if items:
            s = items[0]["score"]
            tier = "Strong" if s >= 0.7 and len(intent["concepts"]) >= 2 else ("Related" if s >= 0.5 else "Exploratory")
            if intent["coverage"] < 0.35 and tier == "Strong":
                tier = "Related"
        status = "NoMatch" if not items else (
            "LowConfidence" if intent["coverage"] < 0.35 or tier == "Exploratory" else "Results")
        return {"status": status, "tier": tier, "total": len(items), "items": items[:20],
                "all": items}


def check_worked_results(records, lexicon):
    """What the search must answer with the factory presets; returns the failures."""
    search = Search(lexicon, records)
    problems = []

    def expect(ok, message):
        if not ok:
            problems.append("search: " + message)

    warm = search.search("warm")
    expect(warm["total"] == 84 and len(warm["items"]) == 20,
           f'"warm" gives {warm["total"]} items, not 84')
    expect(warm["items"] and warm["items"][0]["score"] == 0.915781,
           f'"warm" top score {warm["items"][0]["score"] if warm["items"] else None}, not 0.915781 '
           f'(best: {[(i["id"], i["score"]) for i in warm["items"][:3]]})')
    expect(warm["tier"] == "Related" and warm["status"] == "Results", '"warm" is not "Related" results')

    delay_ids = sorted(r["id"] for r in records if r["featureFlags"]["delay"])
    found = search.search("delay")
    expect([i["id"] for i in found["all"]] == delay_ids and len(delay_ids) == 43,
           f'"delay" lists {found["total"]} presets, not the 43 with delay in id order')
    expect(all(i["score"] == 0.75 and i["reasons"] == ["delay enabled"] for i in found["all"]),
           '"delay" items are not all 0.75 with "delay enabled"')
    expect(found["tier"] == "Related", '"delay" tier is not "Related"')

    found = search.search("no delay")
    expect(found["total"] == 41 and all(i["score"] == 0.75 and i["reasons"] == ["No delay"]
                                        for i in found["all"]),
           f'"no delay" gives {found["total"]} items, not 41 at 0.75 with "No delay"')

    dry_ids = sorted(r["id"] for r in records if not (r["featureFlags"]["delay"] or
                                                      r["featureFlags"]["reverb"] or r["featureFlags"]["room"]))
    found = search.search("dry")
    expect([i["id"] for i in found["all"]] == dry_ids and len(dry_ids) == 18,
           f'"dry" lists {found["total"]} presets, not the 18 dry ones in id order')
    expect(all(i["score"] == 1 and i["reasons"] == ["space profile", "No delay", "No reverb", "No room"]
               for i in found["all"]),
           '"dry" items do not all score 1 with their four reasons: '
           + str([(i["id"], i["score"]) for i in found["all"] if i["score"] != 1]))

    found = search.search("warm ambient lead")
    expect(found["tier"] == "Strong" and found["status"] == "Results",
           f'"warm ambient lead" is "{found["tier"]}", not "Strong"')

    found = search.search("ЧИСТ ТОН")
    expect(found["total"] == 61 and found["tier"] == "Related" and found["status"] == "Results",
           f'"ЧИСТ ТОН" gives {found["total"]} items ({found["tier"]}), not 61 "Related"; '
           f'lowest kept: {[(i["id"], i["score"]) for i in found["all"][-3:]]}')
    return problems
