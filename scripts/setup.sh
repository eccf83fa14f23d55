# Shared by scripts/run and scripts/test: installs the Debian packages that are missing.
# Sourced, not run.

VELNORA_PACKAGES=(
  # Building: the compilers (gcc for the program; clang-14, its sanitizer runtimes and its linker
  # for the sanitizer and fuzz builds), the compiler cache and the format check of
  # scripts/check-format.
  build-essential cmake ninja-build pkg-config ccache git
  clang-14 libclang-rt-14-dev lld clang-format
  # patch applies the project's changes to its copy of JUCE's sources (cmake/juce/patches).
  patch
  # Libraries: JUCE with the headers its GUI modules include (X11, freetype, png and jpeg), the
  # embedded browser's WebKit2GTK, desktop notifications, the server client's Poco and OpenSSL, the
  # content server's SQLite, sound output and speech (ALSA, espeak-ng), tests and benchmarks.
  juce-modules-source
  libwebkit2gtk-4.0-dev libgtk-3-dev libfreetype-dev libpng-dev libjpeg-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  libnotify-dev
  libpoco-dev libssl-dev libsqlite3-dev openssl ca-certificates
  libasound2-dev libespeak-ng-dev espeak-ng-data
  # The espeak-ng command, whose sounds the speech tests measure the bridge's against.
  espeak-ng
  libgtest-dev libbenchmark-dev
  # The content tests' spelling check of the shipped courses: hunspell and the dictionaries of
  # the six course languages.
  hunspell hunspell-de-de hunspell-en-gb hunspell-es hunspell-fr hunspell-it hunspell-nl
  # The tests' archives that inflate to gigabytes, made with zlib (Poco's headers pull it in too).
  zlib1g-dev
  # Running without a display (scripts/run, the window tests): Xvfb, window ids (xwininfo),
  # screenshots (imagemagick); xdg-utils opens addresses in the user's browser; the window tests
  # click and turn the mouse wheel as a user does through XTEST (libxtst6).
  xvfb xauth x11-utils imagemagick xdg-utils libxtst6
  # The install test's check of the desktop entry (desktop-file-validate), and the message bus
  # daemon the desktop-service tests start a private bus with.
  desktop-file-utils dbus-daemon
  # scripts/display-rate, which gives Xvfb a refresh rate for scripts/idle-cpu.
  python3
)

# Another apt or dpkg may hold the package lock when the set-up runs, as unattended upgrades do on
# a fresh Debian desktop: apt-get would then fail at once (exit 100). The set-up waits for the lock
# instead, for at most VELNORA_APT_LOCK_WAIT seconds (default 600), saying whom it waits for.
# apt-get waits for dpkg's lock itself when told to (DPkg::Lock::Timeout); the lock on the package
# lists that apt-get update takes it does not wait for, so that wait is ours. VELNORA_PACKAGE_LOCKS
# names the lock files, for a test.
velnora_package_locks() {
  echo "${VELNORA_PACKAGE_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"
}

# The processes that hold one of the package locks, as "pid (name)", one a line: the kernel lists
# every lock in /proc/locks with its file's device (major:minor, in hex) and inode.
velnora_package_lock_holders() {
  local file dev inode key
  for file in $(velnora_package_locks); do
    [ -e "$file" ] || continue
    read -r dev inode < <(stat -L -c '%D %i' "$file") || continue
    dev=$((16#$dev))
    key=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$inode")
    # A waiter's line has "->" before its kind; only holders count.
    awk -v key="$key" '$2 != "->" && $6 == key { print $5 }' /proc/locks 2>/dev/null
  done | sort -u | while read -r pid; do
    echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo "gone"))"
  done
}

# apt-get with its arguments, once the package lock is free or the wait is over: until then it
# says every half minute whom it waits for. apt-get itself then waits for dpkg's lock for the rest
# of the wait, and an update that still finds the lists locked is tried again within it.
velnora_apt_get() {
  local wait=${VELNORA_APT_LOCK_WAIT:-600} holders said=-1 status
  local deadline=$((SECONDS + wait))
  while :; do
    holders=$(velnora_package_lock_holders)
    if [ -n "$holders" ] && [ "$SECONDS" -lt "$deadline" ]; then
      if [ "$said" -lt 0 ] || [ $((SECONDS - said)) -ge 30 ]; then
        echo "Waiting for the package lock, held by: $(echo "$holders" | paste -sd ' ')" \
          "($((deadline - SECONDS)) s left of at most $wait s)"
        said=$SECONDS
      fi
      sleep 2
      continue
    fi
    status=0
    $sudo apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" || status=$?
    [ "$status" -eq 0 ] && return 0
    if [ "$SECONDS" -ge "$deadline" ] || [ -z "$(velnora_package_lock_holders)" ]; then
      if [ "$SECONDS" -ge "$deadline" ] && [ -n "$(velnora_package_lock_holders)" ]; then
        echo "The package lock is still held after $wait s; run this command again once" \
          "the other package manager has finished (or set VELNORA_APT_LOCK_WAIT)." >&2
      fi
      return "$status"
    fi
  done
}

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
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "These packages are missing, and there is no sudo to install them with. Run as root:" >&2
      echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'" >&2
      echo "then run this command again." >&2
      return 1
    fi
    sudo="sudo"
  fi
  # velnora_apt_get runs apt-get through $sudo, set above.
  velnora_apt_get update
  DEBIAN_FRONTEND=noninteractive velnora_apt_get install -y --no-install-recommends "${missing[@]}"
}

velnora_cmake_launcher() {
  if command -v ccache >/dev/null 2>&1; then
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  fi
}

# The compiler cache's settings for our builds, exported by scripts/run and scripts/test. Paths
# below the checkout are hashed as relative ones and the build folder is left out of the hash, so
# that another clone of the same sources hits the cache; the precompiled headers need the
# sloppiness, since their definitions and time stamps are checked by the compiler itself.
velnora_ccache_settings() {
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
}

# Parallel jobs for builds and tests: VELNORA_JOBS when set (a shared machine), else every core.
velnora_jobs() {
  if [ -n "${VELNORA_JOBS:-}" ]; then
    echo "$VELNORA_JOBS"
  else
    nproc 2>/dev/null || echo 2
  fi
}
