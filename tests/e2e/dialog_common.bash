# dialog_common.bash - what the setup dialog's end-to-end scripts share, on top
# of lib.sh: finding the dialog and the show window, clicking a control of
# template 101 by its dialog-unit rectangle, the window manager's close request.
# Sourced after lib.sh; not a test of its own (its name does not end in .sh).

# Template 101: the client area in dialog units, and the controls the scripts
# click (x y width height).
DLG_WIDTH_DU=143
DLG_HEIGHT_DU=190
declare -A DLG_CONTROL=(
  [play]="6 158 50 14"
  [close]="86 158 50 14"
  [showfps]="81 124 49 10"
  [r1024]="16 78 48 9"
  [r800]="16 88 44 10"
  [r1152]="16 98 48 10"
  [fullscreen]="81 81 46 10"
  [window]="81 91 40 10"
  [b32]="15 123 24 10"
  [b16]="15 133 24 10"
  [b8]="15 143 20 10"
)

# dlg_wait_dialog: the dialog's window id once it is on the screen and drawn
# (its controls in more than a couple of colours), so it takes input.
dlg_wait_dialog() {
  DLG_ID="$(e2e_wait_window PeloramA 60)" || e2e_fail "the setup dialog did not appear"
  e2e_wait_look "$DLG_ID" "k > 2" 60 || e2e_fail "the setup dialog was never drawn"
}

# dlg_click NAME: a mouse click in the middle of a control. The pixel size of a
# dialog unit comes from the dialog's own client size. The X server hands the
# dialog its input in order, so whatever a script sends next arrives after
# the click.
dlg_click() {
  local rect="${DLG_CONTROL[$1]:?unknown control $1}"
  local size width height
  size="$(e2e_window_size "$DLG_ID")"
  width="${size%x*}"
  height="${size#*x}"
  read -r x y w h <<<"$rect"
  local px=$(( (2 * x + w) * width / (2 * DLG_WIDTH_DU) ))
  local py=$(( (2 * y + h) * height / (2 * DLG_HEIGHT_DU) ))
  xdotool mousemove --window "$DLG_ID" "$px" "$py" click 1 || e2e_fail "cannot click $1"
}

# dlg_whole_on_screen ID WIDTH HEIGHT: whether the window's client area lies
# inside a screen of that size.
dlg_whole_on_screen() {
  local size origin
  size="$(e2e_window_size "$1")"
  origin="$(e2e_window_origin "$1")"
  (( ${origin%,*} >= 0 && ${origin#*,} >= 0 && ${origin%,*} + ${size%x*} <= $2 && ${origin#*,} + ${size#*x} <= $3 ))
}

# dlg_show_window [TIMEOUT]: the id of the show's window "tavrin/pe" once it is
# viewable.
dlg_show_window() { e2e_wait_window "tavrin/pe" "${1:-60}"; }

# dlg_any_show_window: succeeds when a "tavrin/pe" window exists, mapped or not.
dlg_any_show_window() {
  xwininfo -root -tree 2>/dev/null | grep -q '"tavrin/pe":'
}

# dlg_borderless ID: whether the window asks the window manager for no frame:
# its _MOTIF_WM_HINTS have the decorations flag (2) set and no decorations.
dlg_borderless() {
  local hints flags decorations
  hints="$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= //p')"
  [ -n "$hints" ] || return 1
  IFS=', ' read -r flags _ decorations _ <<<"$hints"
  (( (flags & 2) != 0 && decorations == 0 ))
}

# dlg_wm_close ID: what a window manager sends when the close box is clicked.
dlg_wm_close() { e2e_close_box "$1" || e2e_fail "cannot send WM_DELETE_WINDOW to $1"; }

# dlg_end_show ID: Escape held on the show until it has ended; it also ends by
# itself after its sixteen seconds.
dlg_end_show() {
  e2e_key_down "$1" Escape >/dev/null 2>&1
  e2e_wait_exit 180
  e2e_key_up Escape
}
