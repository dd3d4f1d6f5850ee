# Installing what the scripts need, shared by scripts/setup and scripts/build-windows (sourced, not
# run). Both are idempotent and non-interactive, and use sudo when not run as root.

# Installs those of the Debian packages named that are not installed yet.
install_debian_packages() {
  local missing=() package sudo_cmd=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Installs the npm modules of package-lock.json into node_modules/ of the folder given when one of
# them is missing: esbuild, with which every build bundles the page's modules into its script,
# DOMPurify, which that script holds, playwright-core, which drives the page tests, and ESLint,
# which checks the page's modules. Node.js, which runs the bundle step, may come from elsewhere
# with its own npm; Debian's is installed only when there is none.
install_npm_modules() {
  local repo="$1"
  command -v npm >/dev/null 2>&1 || install_debian_packages nodejs npm
  if [ ! -d "$repo/node_modules/esbuild" ] || [ ! -d "$repo/node_modules/dompurify" ] \
    || [ ! -d "$repo/node_modules/playwright-core" ] || [ ! -d "$repo/node_modules/eslint" ]; then
    (cd "$repo" && { npm ci --no-audit --no-fund --loglevel=error 2>/dev/null \
      || npm install --no-audit --no-fund --loglevel=error; })
  fi
}
