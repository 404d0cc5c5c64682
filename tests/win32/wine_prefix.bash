# wine_prefix.bash - the Wine prefixes the Windows tests run in, made by the
# tests themselves: a template made once per build folder (under a lock, in a
# temporary folder, moved into place), copied for each end-to-end run, and one
# copy for the unit tests. Sourced by wine-run.sh and lib.sh.
#
# In the template: a 32-bit prefix; "Comic Sans MS" replaced by Comic Neue (Wine
# has no Comic Sans MS); ALSA as the sound driver; no crash dialog. Sound
# devices come from the ALSA configuration in the HOME that Wine runs with
# (see wine_home).

# The folder of the prefixes: PEL_WINE_ROOT, or build-win32/wine.
WINE_ROOT="${PEL_WINE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build-win32/wine}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine takes the ANSI code page and the file names' encoding from the locale:
# with none named, or the C one, a name outside ASCII cannot reach the file
# system. A UTF-8 one then, as a desktop would have.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  "" | C | POSIX) export LC_ALL=C.UTF-8 ;;
esac

wine_make_template() {
  mkdir -p "$WINE_ROOT"
  [ -f "$WINE_ROOT/template/.ready" ] && return 0
  local lock tmp
  exec {lock}>"$WINE_ROOT/.lock"
  flock "$lock"
  if [ ! -f "$WINE_ROOT/template/.ready" ]; then
    tmp="$(mktemp -d "$WINE_ROOT/.template-XXXXXX")"
    (
      set -e
      export WINEPREFIX="$tmp"
      unset DISPLAY
      # No Mono or Gecko installers: the tests need neither.
      WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$tmp.log" 2>&1
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Comic Sans MS' /d 'Comic Neue' /f >>"$tmp.log" 2>&1
      wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >>"$tmp.log" 2>&1
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$tmp.log" 2>&1
      wineserver -w
    ) || {
      echo "wine_prefix: the template prefix could not be made:" >&2
      cat "$tmp.log" >&2
      rm -rf "$tmp" "$tmp.log"
      flock -u "$lock"
      return 1
    }
    rm -f "$tmp.log"
    touch "$tmp/.ready"
    rm -rf "$WINE_ROOT/template"
    mv "$tmp" "$WINE_ROOT/template"
  fi
  flock -u "$lock"
  exec {lock}>&-
}

# wine_copy_prefix DIR: a prefix of its own in DIR, made from the template.
# A prefix is some 600 MB, nearly all of it the system's DLLs, which Wine only
# reads: those are hard links to the template's (symbolic links where DIR is
# on another file system, such as a /tmp in memory), the registry files and
# the update stamp (which Wine rewrites) real copies.
wine_copy_prefix() {
  wine_make_template || return 1
  rm -rf "$1"
  if ! cp -al "$WINE_ROOT/template" "$1" 2>/dev/null; then
    rm -rf "$1"
    cp -as "$(cd "$WINE_ROOT" && pwd)/template" "$1" || return 1
  fi
  local file
  for file in "$WINE_ROOT"/template/*.reg "$WINE_ROOT"/template/.update-timestamp; do
    [ -f "$file" ] && cp --remove-destination "$file" "$1/"
  done
  return 0
}

# wine_home DIR [null|none|file]: a HOME for Wine whose ALSA default device is
# a null PCM (a sound device that plays into nothing), the same with what is
# played also written to DIR/played.wav as the device was opened (ALSA's file
# plug: the format, rate and channels in its header, the samples after it), or
# with no device at all.
# ALSA reads that HOME's .asoundrc alone, not the machine's configuration: a
# hook there (PulseAudio's, whose 32-bit plug-in a 64-bit desktop lacks) fails
# the whole configuration, and with it every device, in a 32-bit program.
export ALSA_CONFIG_PATH='~/.asoundrc'
wine_home() {
  mkdir -p "$1"
  case "${2:-null}" in
    null) printf 'pcm.!default {\n  type null\n}\n' >"$1/.asoundrc" ;;
    file) printf 'pcm.!default {\n  type file\n  slave.pcm {\n    type null\n  }\n  file "%s"\n  format "wav"\n}\n' \
            "$1/played.wav" >"$1/.asoundrc" ;;
    *) rm -f "$1/.asoundrc" ;;
  esac
}
