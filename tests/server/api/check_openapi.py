#!/usr/bin/env python3
"""Checks the server's OpenAPI document with tools that share no code with the server.

  check_openapi.py DOC VALIDATE_API            the document against the OpenAPI 3.1 schema
                                               (validate-api of @seriousme/openapi-schema-validator)
                                               and every example against the schema it illustrates
  check_openapi.py DOC --answers ANSWERS.json  answers the running server gave, each against the
                                               schema of its path, method, status and media type

ANSWERS.json is a list of {"path", "method", "status", "type", "body"}, path as the document
writes it ("/api/v1/execucoes/{id}"). Exit status 0 when all hold, 1 with the faults listed.
"""
import json
import subprocess
import sys

import warnings

from jsonschema import Draft202012Validator, FormatChecker, RefResolver


def schema_validator(doc, schema):
    # Component references ("#/components/schemas/X") resolve inside the document itself.
    # RefResolver is what Debian 12's jsonschema (4.10) offers; later ones only deprecate it.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        resolver = RefResolver(base_uri="", referrer=doc)
        return Draft202012Validator(schema, resolver=resolver, format_checker=FormatChecker())


def faults(doc, schema, instance):
    v = schema_validator(doc, schema)
    return ["%s at %s" % (e.message, "/".join(map(str, e.absolute_path)) or "(root)")
            for e in v.iter_errors(instance)]


def examples(doc):
    """(where, schema, example) for every example beside a schema in the document."""
    for path, item in doc["paths"].items():
        for method, op in item.items():
            if not isinstance(op, dict) or "responses" not in op:
                continue
            body = op.get("requestBody", {}).get("content", {})
            for media, content in body.items():
                if "example" in content:
                    yield ("%s %s request %s" % (method, path, media), content["schema"],
                           content["example"])
            for status, response in op["responses"].items():
                for media, content in response.get("content", {}).items():
                    if "example" in content:
                        yield ("%s %s %s %s" % (method, path, status, media), content["schema"],
                               content["example"])


def check_document(doc_path, validate_api):
    problems = []
    run = subprocess.run([validate_api, doc_path], capture_output=True, text=True)
    if run.returncode != 0 or not json.loads(run.stdout or "{}").get("valid"):
        problems.append("validate-api refused the document: " + run.stdout + run.stderr)
    doc = json.load(open(doc_path, encoding="utf-8"))
    seen = 0
    for where, schema, example in examples(doc):
        seen += 1
        problems += ["example of %s: %s" % (where, f) for f in faults(doc, schema, example)]
    if seen == 0:
        problems.append("the document holds no example")
    return problems


def check_answers(doc_path, answers_path):
    doc = json.load(open(doc_path, encoding="utf-8"))
    problems = []
    for a in json.load(open(answers_path, encoding="utf-8")):
        op = doc["paths"].get(a["path"], {}).get(a["method"].lower())
        response = op and op["responses"].get(str(a["status"]))
        content = response and response.get("content", {}).get(a["type"])
        where = "%s %s %s %s" % (a["method"], a["path"], a["status"], a["type"])
        if not content:
            problems.append("the document does not describe %s" % where)
            continue
        problems += ["answer of %s: %s" % (where, f) for f in faults(doc, content["schema"], a["body"])]
    return problems


def main():
    if len(sys.argv) == 4 and sys.argv[2] == "--answers":
        problems = check_answers(sys.argv[1], sys.argv[3])
    elif len(sys.argv) == 3:
        problems = check_document(sys.argv[1], sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
