#!/usr/bin/env bash
# Renders the launcher's pictures from their SVG sources into web/src/images/.
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and the Linux Libertine font
# (fonts-linuxlibertine) for the logo lettering; scripts/setup installs all three.
set -euo pipefail
art="$(cd "$(dirname "$0")" && pwd)"
out="$art/../src/images"
mkdir -p "$out/news"

for tool in rsvg-convert convert fc-list; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is missing (run scripts/setup)" >&2; exit 1; }
done
fc-list | grep -q 'Linux Libertine O' || { echo "render.sh: font Linux Libertine O is missing (fonts-linuxlibertine)" >&2; exit 1; }

render_png() { # source width height destination
  rsvg-convert --width "$2" --height "$3" --keep-aspect-ratio "$art/$1" --output "$4"
}

render_png globe.svg 128 128 "$out/globe.png"
render_png bug.svg 128 128 "$out/bug.png"
render_png setting.svg 128 128 "$out/setting.png"
render_png wow-frostmarch-logo.svg 1536 1024 "$out/wow-frostmarch-logo.png"
render_png news1.svg 1920 813 "$out/news/news1.png"

# The background is a photograph-like picture: JPEG keeps it small.
tmp="$(mktemp --suffix=.png)"
trap 'rm -f "$tmp"' EXIT
render_png wow-lich-bg.svg 1600 1000 "$tmp"
convert "$tmp" -strip -sampling-factor 4:4:4 -quality 90 -interlace JPEG "$out/wow-lich-bg.jpeg"

echo "rendered into $out"
