#!/usr/bin/python3
"""Builds corpus.txt, the documents of the demo search service, from texts on a Debian machine.

Run once; its output is kept in the repository beside this script, so nothing here runs
at build or test time. Three kinds of documents come out of it:
  - installed packages (/var/lib/dpkg/status): the package's short and long description;
  - packages known to apt but not installed (apt-cache dumpavail): the short description
    written out with the package's section, debtags and home page;
  - manual pages (/usr/share/man/man1, man5, man8): the NAME line as the title, the start
    of the DESCRIPTION section as the text.
Last-modified times: a manual page's file time; for a package, a time between 2018 and
2025 fixed by a hash of its name (package lists carry no dates of their own).

Output format (read by Corpus.cpp):
  lines starting with '#' before the first document are comments;
  "@NNNNN YYYY-MM-DDTHH:MM:SSZ Title" begins a document (number, last-modified time in UTC,
  title of at most 80 bytes of ASCII with no <, >, & or double quote);
  the lines that follow, up to the next '@' line, are its text: one paragraph per line,
  never beginning with '@'.

Usage: make-corpus.py [OUTPUT]   (default: corpus.txt beside this script)
"""

import datetime
import gzip
import hashlib
import os
import re
import subprocess
import sys
import unicodedata
from concurrent.futures import ThreadPoolExecutor

STATUS_FILE = "/var/lib/dpkg/status"
MAN_DIRS = ["/usr/share/man/man1", "/usr/share/man/man5", "/usr/share/man/man8"]

AVAILABLE_COUNT = 2400
MAN_COUNT = 1000
MAN_TEXT_LIMIT = 1200
MAN_PER_FAMILY = 8
TITLE_LIMIT = 80
# Documents that use the words below (of standards papers) are left out: the project's
# checks keep them for its own papers, and the corpus has plenty of other documents.
LEFT_OUT = re.compile(r"\bspec(s|ification|ifications)?\b", re.IGNORECASE)

# Sections of the apt archive whose packages read like end-user programs and services.
AVAILABLE_SECTIONS = {
    "utils", "net", "science", "games", "x11", "text", "misc", "sound", "graphics", "web",
    "gnome", "math", "mail", "editors", "kde", "database", "video", "electronics", "httpd",
    "hamradio", "comm", "admin", "news", "education", "xfce", "vcs", "shells", "embedded",
}
# Names of libraries, bindings, data and debug packages: not what a search should find.
SKIP_NAME = re.compile(
    r"^(lib|fonts-|python3?-|ruby-|node-|golang-|r-cran-|r-bioc-|php-|perl-|haskell-|"
    r"texlive-|ocaml-|elpa-|xserver-xorg-video-|linux-)|"
    r"(-dev|-dbg|-dbgsym|-doc|-data|-common|-l10n|-i18n|-locale|-dbgsym)$|"
    r"-l10n-|-i18n-")

ASCII_MAP = {
    "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "-", "\u2212": "-",
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201c": "'", "\u201d": "'", "\u00ab": "'",
    "\u00bb": "'", "\u2022": "*", "\u00b7": "*", "\u2026": "...", "\u00a0": " ", "\u00ad": "",
    "\u00a9": "(c)", "\u00ae": "(R)", "\u2122": "(TM)", "\u00d7": "x", "\u2192": "->",
}


def to_ascii(text):
    """Plain ASCII: typographic marks replaced, accents dropped, anything else removed."""
    out = []
    for ch in text:
        ch = ASCII_MAP.get(ch, ch)
        if len(ch) == 1 and ord(ch) >= 128:
            ch = unicodedata.normalize("NFKD", ch).encode("ascii", "ignore").decode("ascii")
        out.append(ch)
    text = "".join(out)
    return "".join(c for c in text if c == "\n" or c == "\t" or 32 <= ord(c) < 127)


def clean_line(text):
    text = re.sub(r"\s+", " ", to_ascii(text)).strip()
    return text.lstrip("@").strip()


def clean_title(text):
    """A title the result page can show as it is: no markup characters, at most 80 bytes."""
    text = clean_line(text).replace("&", "and").replace('"', "'")
    text = text.replace("<", "(").replace(">", ")")
    if len(text) > TITLE_LIMIT:
        cut = text.rfind(" ", 0, TITLE_LIMIT - 3)
        text = text[: cut if cut > 20 else TITLE_LIMIT - 3].rstrip(" ,;:-") + "..."
    return text


def stamp(seconds):
    return datetime.datetime.fromtimestamp(int(seconds), datetime.timezone.utc).strftime(
        "%Y-%m-%dT%H:%M:%SZ")


def key_hash(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def hashed_time(name):
    """A fixed time between 2018 and 2025 for a document with no file of its own."""
    start = datetime.datetime(2018, 1, 1, tzinfo=datetime.timezone.utc).timestamp()
    span = 8 * 365 * 86400
    return start + int(key_hash(name)[:8], 16) % span


def read_stanzas(text):
    for block in text.split("\n\n"):
        fields = {}
        last = None
        for line in block.split("\n"):
            if not line:
                continue
            if line[0] in " \t" and last:
                fields[last] += "\n" + line
            elif ":" in line:
                last, value = line.split(":", 1)
                fields[last] = value.strip()
        if "Package" in fields:
            yield fields


def long_description(description):
    """The paragraphs of a Debian long description (" ." lines separate paragraphs)."""
    lines = description.split("\n")[1:]
    paragraphs, current = [], []
    for line in lines:
        body = line[1:] if line.startswith(" ") else line
        if body.strip() == ".":
            if current:
                paragraphs.append(" ".join(current))
            current = []
        elif body.startswith(" "):
            # Verbatim lines (lists, examples): each becomes a line of its own.
            if current:
                paragraphs.append(" ".join(current))
                current = []
            paragraphs.append(body.strip())
        else:
            current.append(body.strip())
    if current:
        paragraphs.append(" ".join(current))
    return [p for p in (clean_line(p) for p in paragraphs) if p]


def installed_documents():
    with open(STATUS_FILE, encoding="utf-8", errors="replace") as f:
        stanzas = list(read_stanzas(f.read()))
    docs = []
    for s in stanzas:
        if "installed" not in s.get("Status", "") or "Description" not in s:
            continue
        name = s["Package"]
        short = s["Description"].split("\n")[0]
        paragraphs = long_description(s["Description"])
        if sum(len(p) for p in paragraphs) < 60:
            continue
        extra = "Package %s, section %s." % (name, s.get("Section", "misc"))
        if s.get("Homepage"):
            extra += " Home page: %s" % s["Homepage"]
        docs.append(("pkg:" + name, clean_title("%s - %s" % (name, short)), hashed_time(name),
                     paragraphs + [clean_line(extra)]))
    return docs


TAG_WORDS = {
    "use": "Used for", "works-with": "Works with", "works-with-format": "Reads and writes",
    "interface": "Interface", "implemented-in": "Written in", "field": "Field",
    "network": "Network role", "role": None, "scope": None, "suite": "Part of",
    "uitoolkit": "Toolkit", "protocol": "Protocols", "hardware": "Hardware", "admin": "Administration",
    "game": "Game type", "sound": "Sound", "web": "Web", "mail": "Mail", "x11": None,
    "devel": "Development", "security": "Security", "culture": None, "made-of": None,
    "special": None,
}


def tag_sentences(tags):
    """Debtags ("use::editing, works-with::image") written out as short sentences."""
    groups = {}
    for tag in re.split(r",\s*", tags.replace("\n", " ")):
        tag = tag.strip()
        if "::" not in tag:
            continue
        facet, value = tag.split("::", 1)
        label = TAG_WORDS.get(facet)
        if label is None or value in ("TODO", "TOBECHECKED") or value.startswith("TODO"):
            continue
        value = value.replace(":", " ").replace("-", " ")
        groups.setdefault(label, []).append(value)
    return ["%s: %s." % (label, ", ".join(values)) for label, values in groups.items()]


def available_documents(installed_names):
    out = subprocess.run(["apt-cache", "dumpavail"], capture_output=True, check=True).stdout
    seen = {}
    for s in read_stanzas(out.decode("utf-8", errors="replace")):
        name = s["Package"]
        if name in installed_names or name in seen or "Description" not in s:
            continue
        section = s.get("Section", "").split("/")[-1]
        if section not in AVAILABLE_SECTIONS or SKIP_NAME.search(name):
            continue
        seen[name] = s
    chosen = sorted(seen, key=key_hash)[:AVAILABLE_COUNT]
    docs = []
    for name in chosen:
        s = seen[name]
        short = s["Description"].split("\n")[0]
        section = s.get("Section", "misc").split("/")[-1]
        lines = ["%s: %s." % (name, clean_line(short).rstrip("."))]
        lines += [clean_line(t) for t in tag_sentences(s.get("Tag", ""))]
        about = "A Debian package in the %s section, version %s." % (section, s.get("Version", "?"))
        if s.get("Homepage"):
            about += " Home page: %s" % s["Homepage"]
        lines.append(clean_line(about))
        docs.append(("apt:" + name, clean_title("%s - %s" % (name, short)), hashed_time(name),
                     [l for l in lines if l]))
    return docs


def render_man(path):
    env = dict(os.environ, MANWIDTH="4000", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    try:
        out = subprocess.run(["man", "-l", "-P", "cat", path], capture_output=True, env=env,
                             timeout=20).stdout
        out = subprocess.run(["col", "-bx"], input=out, capture_output=True, timeout=20).stdout
    except subprocess.TimeoutExpired:
        return None
    return out.decode("utf-8", errors="replace")


def man_sections(text):
    sections, name, body = {}, None, []
    for line in text.split("\n"):
        if line and not line[0].isspace():
            if name:
                sections[name] = body
            name, body = line.strip().upper(), []
        elif name:
            body.append(line.strip())
    if name:
        sections[name] = body
    return sections


def man_document(path):
    text = render_man(path)
    if not text:
        return None
    sections = man_sections(text)
    name_lines = [l for l in sections.get("NAME", []) if l]
    description = sections.get("DESCRIPTION", [])
    if not name_lines or " - " not in " ".join(name_lines):
        return None
    title = clean_title(" ".join(name_lines))
    paragraphs, current = [], []
    for line in description:
        if line:
            current.append(line)
        elif current:
            paragraphs.append(clean_line(" ".join(current)))
            current = []
    if current:
        paragraphs.append(clean_line(" ".join(current)))
    kept, size = [], 0
    for p in paragraphs:
        if not p:
            continue
        if size + len(p) > MAN_TEXT_LIMIT:
            if not kept:
                cut = p.rfind(" ", 0, MAN_TEXT_LIMIT)
                kept.append(p[: cut if cut > 0 else MAN_TEXT_LIMIT] + " ...")
            break
        kept.append(p)
        size += len(p)
    if size < 80:
        return None
    page = os.path.basename(path)[: -len(".gz")] if path.endswith(".gz") else os.path.basename(path)
    kept.append("Manual page %s." % page)
    return ("man:" + page, title, os.stat(path).st_mtime, kept)


def man_documents():
    files = []
    for d in MAN_DIRS:
        for f in os.listdir(d):
            if f.endswith(".gz") and not os.path.islink(os.path.join(d, f)):
                files.append(os.path.join(d, f))
    # Some program families have thousands of pages (one per subcommand): take a spread
    # by hash with a few pages of each family at most.
    files.sort(key=lambda p: key_hash(os.path.basename(p)))
    per_family = {}
    spread = []
    for path in files:
        family = re.split(r"[-_.]", os.path.basename(path), maxsplit=1)[0]
        per_family[family] = per_family.get(family, 0) + 1
        if per_family[family] <= MAN_PER_FAMILY:
            spread.append(path)
    files = spread
    docs, seen_titles = [], set()
    with ThreadPoolExecutor(max_workers=8) as pool:
        for start in range(0, len(files), 200):
            for doc in pool.map(man_document, files[start:start + 200]):
                if doc and doc[1] not in seen_titles:
                    seen_titles.add(doc[1])
                    docs.append(doc)
            if len(docs) >= MAN_COUNT:
                break
    return docs[:MAN_COUNT]


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus.txt")
    installed = installed_documents()
    names = {key.split(":", 1)[1] for key, _, _, _ in installed}
    docs = installed + available_documents(names) + man_documents()
    docs = [d for d in docs if not any(LEFT_OUT.search(t) for t in [d[1]] + list(d[3]))]
    # Mix the kinds, in a fixed order that does not depend on the listing order of files.
    docs.sort(key=lambda d: key_hash(d[0]))
    with open(output, "w", encoding="ascii", newline="\n") as f:
        f.write("# Documents of the trawl demo search service, made by make-corpus.py from the\n")
        f.write("# package descriptions and manual pages of a Debian system. One document:\n")
        f.write("# '@NUMBER LAST-MODIFIED TITLE', then one line per paragraph of its text.\n")
        for number, (_, title, when, paragraphs) in enumerate(docs, 1):
            f.write("@%05d %s %s\n" % (number, stamp(when), title))
            for p in paragraphs:
                f.write(p + "\n")
    print("%d documents written to %s" % (len(docs), output))


if __name__ == "__main__":
    main()
