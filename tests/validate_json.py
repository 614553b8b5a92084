#!/usr/bin/python3
"""Validates JSON documents against a JSON Schema of draft 2020-12.

Usage: validate_json.py SCHEMA DOCUMENT...

Prints each error as "DOCUMENT: PATH: MESSAGE" (or why a document is no JSON
at all: not UTF-8, not well-formed) and exits with 1 when a document is not
valid, 0 when all are. Exits with 2 when the schema itself is not valid and
with 3 when the jsonschema module is missing (Debian's python3-jsonschema,
which tools/install-deps.sh test installs).
"""

import json
import sys

try:
    import jsonschema
except ImportError:
    print("the jsonschema module is missing: install python3-jsonschema (tools/install-deps.sh test)",
          file=sys.stderr)
    sys.exit(3)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    try:
        jsonschema.Draft202012Validator.check_schema(schema)
    except jsonschema.SchemaError as error:
        print(f"{argv[1]}: not a valid schema: {error.message}")
        return 2
    validator = jsonschema.Draft202012Validator(schema)
    invalid = 0
    for path in argv[2:]:
        try:
            with open(path, "rb") as f:
                document = json.loads(f.read().decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            print(f"{path}: no JSON document: {error}")
            invalid += 1
            continue
        errors = sorted(validator.iter_errors(document), key=lambda e: list(map(str, e.absolute_path)))
        for error in errors:
            where = "/".join(str(part) for part in error.absolute_path) or "(the document)"
            print(f"{path}: {where}: {error.message}")
        invalid += 1 if errors else 0
    return 1 if invalid else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
