#!/usr/bin/env python3
"""The browser build's page: the module, its code and its data copied under names that carry a
hash of their contents (a browser may keep them for good, and a new build never meets an old
file), and index.html with its scripts inlined and the files' names and sizes written in.

    web_page.py BUILD_DIR PAGE_DIR
Reads BUILD_DIR/hangtime.{js,wasm,data} and PAGE_DIR/{index.html,save.js,page.js}; writes
BUILD_DIR/index.html and BUILD_DIR/hangtime.<hash>.{js,wasm,data}, removing older hashed copies.
"""
import hashlib
import json
import os
import re
import sys


def main():
    build, page = sys.argv[1], sys.argv[2]
    files = {}
    keep = set()
    for kind in ("js", "wasm", "data"):
        src = os.path.join(build, "hangtime." + kind)
        with open(src, "rb") as f:
            data = f.read()
        name = "hangtime.%s.%s" % (hashlib.sha256(data).hexdigest()[:12], kind)
        dst = os.path.join(build, name)
        if not os.path.exists(dst) or os.path.getsize(dst) != len(data):
            tmp = dst + ".part"
            with open(tmp, "wb") as f:
                f.write(data)
            os.replace(tmp, dst)
        files[kind] = {"name": name, "size": len(data)}
        keep.add(name)
    for old in os.listdir(build):
        if re.fullmatch(r"hangtime\.[0-9a-f]{12}\.(js|wasm|data)", old) and old not in keep:
            os.remove(os.path.join(build, old))

    with open(os.path.join(page, "index.html"), encoding="utf-8") as f:
        html = f.read()
    manifest = "<script>window.HT_FILES = %s;</script>" % json.dumps(files, sort_keys=True)
    if "<!--files-->" not in html:
        sys.exit("web_page.py: index.html has no <!--files--> mark")
    html = html.replace("<!--files-->", manifest)
    for script in ("save.js", "page.js"):
        with open(os.path.join(page, script), encoding="utf-8") as f:
            text = f.read()
        tag = '<script src="%s"></script>' % script
        if tag not in html:
            sys.exit("web_page.py: index.html does not load " + script)
        html = html.replace(tag, "<script>\n" + text.replace("</script", "<\\/script") + "</script>")
    out = os.path.join(build, "index.html")
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
