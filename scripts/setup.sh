# Shared by scripts/run and scripts/test: installs the Debian packages that are missing.
# Sourced, not run.

VELNORA_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  clang-14 libclang-rt-14-dev
  juce-modules-source
  libpoco-dev libssl-dev openssl ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  libwebkit2gtk-4.0-dev libgtk-3-dev libfreetype-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libasound2-dev
  libcurl4-openssl-dev libnotify-dev
  libespeak-ng-dev espeak-ng-data
  xvfb xauth imagemagick x11-apps xdg-utils
)

velnora_install_packages() {
  local missing=() p
  for p in "${VELNORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

velnora_cmake_launcher() {
  if command -v ccache >/dev/null 2>&1; then
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  fi
}

velnora_jobs() {
  nproc 2>/dev/null || echo 2
}
