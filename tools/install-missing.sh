# Sourced by ./dev and the scripts in tools/: install_missing PACKAGE... installs the Debian
# packages that are not installed yet (apt-get update first, as on a fresh machine).
# It reports on standard error, so a script's standard output stays its result.
install_missing() {
    local missing=() p sudo=""
    for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
    ((${#missing[@]})) || return 0
    echo "Installing: ${missing[*]}" >&2
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
