#!/usr/bin/env bash
# What the party gets: the Windows player's manifest (read from the built
# exe's resources: per-monitor DPI awareness, the Windows versions it knows,
# the current common controls, the only manifest there is) and the two
# archives scripts/release makes: each holds one folder; the zip's texts
# have DOS line ends and the tar.gz's Unix ones, and both hold the texts of
# release/ as they stand.
# Usage: e2e_wine_release.sh PLAYER TOOL; the Windows build is found in
# $BRIM_WINDOWS_BUILD.
set -u
tool=$2
exe=${BRIM_WINDOWS_BUILD:-}/brimlight.exe
[ -f "$exe" ] || { echo "no Windows player at $exe (make windows builds it)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/brim-release.XXXXXX")
failures=0

python3 - "$here/support/pe_resource.py" "$exe" <<'PY' || failures=$((failures + 1))
import subprocess, sys, xml.etree.ElementTree as ET
reader, exe = sys.argv[1:]
listing = subprocess.run([sys.executable, reader, exe, "24"], capture_output=True, text=True)
entries = listing.stdout.split()
if len(entries) != 3 or entries[0] != "1":
    sys.exit(f"manifest: the exe holds {listing.stdout.strip() or 'no manifest'!r}, not one manifest as resource 1")
manifest = subprocess.run([sys.executable, reader, exe, "24", "1"], capture_output=True, check=True).stdout
root = ET.fromstring(manifest)
def texts(tag):
    return [e.text.strip() for e in root.iter() if e.tag.endswith("}" + tag) and e.text]
bad = []
awareness = texts("dpiAwareness")
if not awareness or [a.strip() for a in awareness[0].split(",")][:1] != ["PerMonitorV2"]:
    bad.append(f"dpiAwareness is {awareness}, not PerMonitorV2 first")
if texts("dpiAware") != ["true/pm"]:
    bad.append(f"dpiAware (Windows 8.1 and older Windows 10) is {texts('dpiAware')}, not true/pm")
systems = {e.get("Id") for e in root.iter() if e.tag.endswith("}supportedOS")}
for name, guid in {"Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                   "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                   "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}.items():
    if guid not in systems:
        bad.append(f"no supportedOS entry for {name}")
controls = [e for e in root.iter() if e.tag.endswith("}assemblyIdentity")
            and e.get("name") == "Microsoft.Windows.Common-Controls"]
if not controls or controls[0].get("version") != "6.0.0.0" or controls[0].get("processorArchitecture") != "amd64":
    bad.append("no dependency on the common controls 6.0 for amd64")
for b in bad:
    print("manifest:", b)
if not bad:
    print(f"manifest: {len(manifest)} bytes, {awareness[0]}, {len(systems)} supported systems, common controls 6")
sys.exit(1 if bad else 0)
PY

# A worktree with edits packs them too (archives named ...-dirty).
RELEASE_DIRTY=1 "$here/../scripts/release" "$(dirname "$tool")" "$BRIM_WINDOWS_BUILD" "$work/dist" >"$work/release.log" 2>&1 ||
    { echo "scripts/release failed:"; cat "$work/release.log"; exit 1; }
python3 - "$work/dist" "$here/../release" <<'PY' || failures=$((failures + 1))
import os, sys, tarfile, zipfile
dist, texts = sys.argv[1:]
bad = []
def check(kind, names, read, folder, line_end):
    tops = {n.split("/")[0] for n in names}
    if tops != {folder}:
        bad.append(f"{kind}: the top level holds {sorted(tops)}, not the one folder {folder}/")
    for text in ("quarvel08.nfo", "file_id.diz"):
        path = f"{folder}/{text}"
        if path not in names:
            bad.append(f"{kind}: no {path}"); continue
        data = read(path)
        source = open(os.path.join(texts, text), "rb").read()
        if data != source.replace(b"\n", line_end):
            ends = "DOS" if line_end == b"\r\n" else "Unix"
            bad.append(f"{kind}: {text} is not release/{text} with {ends} line ends")
    return tops
import glob
def archive(pattern):
    found = glob.glob(os.path.join(dist, pattern))
    if len(found) != 1:
        sys.exit(f"release: {len(found)} archives {pattern}")
    return found[0]
with zipfile.ZipFile(archive("quarvel08-windows-x64*.zip")) as z:
    names = [n for n in z.namelist() if not n.endswith("/")]
    check("zip", names, z.read, "quarvel08-windows-x64", b"\r\n")
    if "quarvel08-windows-x64/quarvel08.exe" not in names:
        bad.append("zip: no quarvel08.exe")
with tarfile.open(archive("quarvel08-linux-x86_64*.tar.gz")) as t:
    names = [m.name for m in t.getmembers() if m.isfile()]
    check("tar.gz", names, lambda n: t.extractfile(n).read(), "quarvel08-linux-x86_64", b"\n")
for b in bad:
    print("release:", b)
if not bad:
    print("release: one folder in each archive; the texts with DOS line ends in the zip, Unix ones in the tar.gz")
sys.exit(1 if bad else 0)
PY

if [ $failures -eq 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi
[ $failures -eq 0 ]
