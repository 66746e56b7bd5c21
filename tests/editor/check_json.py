"""Checks a JSON cross reference of srcmap /J.

check_json.py SCHEMA DOCUMENT CROSS_REFERENCE

The document must validate against SCHEMA; each occurrence must point at
its name in the file and line it names; each file's line count must be the
file's; and its labels, each with the running line numbers of its
occurrences, must be exactly the labels of CROSS_REFERENCE, the text cross
reference of the same run (srcmap /C /X /OCON with the same options).
Prints what differs and exits 1, or exits 0.
"""
import json
import re
import sys

import jsonschema


def text_labels(path):
    """The label entries of a text cross reference: name -> line numbers."""
    labels = {}
    current = None
    in_references = False
    with open(path, encoding="latin-1") as report:
        for raw in report:
            line = raw.rstrip("\n").lstrip("\f")
            if "BASIC Cross Reference of" in line:
                continue  # a page header
            if line.endswith(" References") or line == "BASIC Keywords":
                in_references = line.endswith(" References")
                current = None
                continue
            if line in ("Missing Line Numbers", "Duplicate Line Numbers"):
                in_references = False
                continue
            if not in_references or not line.strip():
                continue
            words = line.split()
            if line.startswith(" "):
                numbers = words  # the entry's lines, continued
            else:
                # References hold no spaces: the name, then its lines (a
                # name of 20 characters or more has them on the next line).
                name, numbers = words[0], words[1:]
                current = name if re.fullmatch(r"\d+", name) else None
                if current is not None:
                    labels.setdefault(current, [])
            if current is not None:
                # A number wider than its field is printed after a "%".
                labels[current].extend(int(n.lstrip("%")) for n in numbers)
    return labels


def main():
    schema_path, document_path, xref_path = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(document_path, encoding="utf-8") as f:
        document = json.load(f)
    problems = []
    validator = jsonschema.Draft202012Validator(schema)
    for error in validator.iter_errors(document):
        problems.append("schema: %s at %s" % (error.message, list(error.path)))
    if problems:
        print("\n".join(problems))
        return 1

    files = document["files"]
    contents = []
    for entry in files:
        with open(entry["path"], "rb") as f:
            text = f.read().split(b"\x1a")[0].decode("latin-1")
        lines = re.split(r"\r\n|\r|\n", text)
        if lines and lines[-1] == "":
            lines.pop()
        contents.append(lines)
        if entry["lines"] != len(lines):
            problems.append("file %s: %d lines, has %d"
                            % (entry["path"], entry["lines"], len(lines)))
    listed = sum(entry["lines"] for entry in files)
    if document["lines"] != listed:
        problems.append("lines %d, the files hold %d"
                        % (document["lines"], listed))

    labels = {}
    for entry in document["entries"]:
        word = entry["name"].split(" ")[0].upper()
        for at in entry["occurrences"]:
            if at["file"] >= len(files):
                problems.append("%s: no file %d" % (entry["name"], at["file"]))
                continue
            line = contents[at["file"]][at["line"] - 1]
            if not line[at["column"] - 1:].upper().startswith(word):
                problems.append("%s: %s:%d:%d holds %r" % (
                    entry["name"], files[at["file"]]["path"], at["line"],
                    at["column"], line[at["column"] - 1:]))
        if entry["kind"] == "label":
            labels[entry["name"]] = [at["listing_line"]
                                     for at in entry["occurrences"]]

    expected = text_labels(xref_path)
    if labels != expected:
        for name in sorted(set(labels) | set(expected)):
            if labels.get(name) != expected.get(name):
                problems.append("label %s: JSON %s, cross reference %s"
                                % (name, labels.get(name), expected.get(name)))
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
