#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, ASan + UBSan, every input held to the
# load memory budget: 16 bytes per input byte and 16 MiB) and runs one:
#
#   scripts/fuzz.sh model|jpeg-texture|picture-loader [SECONDS] [WORKERS]
#
# SECONDS defaults to 600, WORKERS to 1 (more run in libFuzzer's fork mode,
# going on after a finding). The model is seeded from the LWO2 writer's files
# (the show's model, a tube, many maps, every chunk kind); the two picture
# readers from the show's own pictures (built as the show builds them) and
# progressive, grayscale, restart-marker and arithmetic-coded copies of them;
# the picture loader also from small PNG, GIF, BMP and ICO copies made with
# ImageMagick, and the forms it does not write (picture_fuzz_seeds).
# Findings land in build-fuzz/findings/TARGET/ (emptied when a run starts),
# the log in build-fuzz/TARGET.log. Installs clang and jpegtran when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
target="${1:?usage: scripts/fuzz.sh model|jpeg-texture|picture-loader [SECONDS] [WORKERS]}"
seconds="${2:-600}"
workers="${3:-1}"
case "$target" in
  model) fuzzer=model_fuzzer; max_len=1048576 ;;
  jpeg-texture) fuzzer=jpeg_texture_fuzzer; max_len=262144 ;;
  picture-loader) fuzzer=picture_loader_fuzzer; max_len=262144 ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" --fuzz
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j8

seeds="$build/seeds/$target"
rm -rf "$seeds" "$build/findings/$target"
mkdir -p "$seeds" "$build/corpus/$target" "$build/findings/$target"
if [ "$target" = model ]; then
  "$build/model_fuzz_seeds" "$seeds"
else
  # The show's pictures, made as the show's build makes them.
  cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" -j8 --target show_data >/dev/null
  for picture in "$root"/build/bin/data/*.jpg; do
    name="$(basename "$picture" .jpg)"
    cp "$picture" "$seeds/$name.jpg"
    jpegtran -progressive -outfile "$seeds/$name-progressive.jpg" "$picture"
    jpegtran -grayscale -outfile "$seeds/$name-gray.jpg" "$picture"
    jpegtran -restart 1 -outfile "$seeds/$name-restart.jpg" "$picture"
    jpegtran -arithmetic -outfile "$seeds/$name-arithmetic.jpg" "$picture"
  done
fi
if [ "$target" = picture-loader ]; then
  # The other formats the picture loader reads: the show's pictures made
  # small in each with ImageMagick, and the forms it does not write.
  "$build/picture_fuzz_seeds" "$seeds"
  for picture in "$root"/build/bin/data/{kafelki,a,1}.jpg; do
    name="$(basename "$picture" .jpg)"
    convert "$picture" -resize 64x48! "$seeds/$name.ppm"
    small="$seeds/$name.ppm"
    convert "$small" "PNG24:$seeds/$name.png"
    convert "$small" -colors 64 "PNG8:$seeds/$name-palette.png"
    convert "$small" "PNG48:$seeds/$name-16.png"
    convert "$small" -interlace PNG "PNG24:$seeds/$name-interlaced.png"
    convert "$small" -alpha set -channel A -fx "i<32?0.4:1" +channel "PNG32:$seeds/$name-alpha.png"
    convert "$small" -colorspace gray "PNG:$seeds/$name-gray.png"
    convert "$small" "$seeds/$name.gif"
    convert "$small" -interlace GIF "$seeds/$name-interlaced.gif"
    convert "$small" -transparent-color black -fuzz 20% -transparent black "$seeds/$name-transparent.gif"
    convert "$small" \( -clone 0 -negate \) -loop 0 "$seeds/$name-animated.gif"
    convert "$small" -monochrome "BMP3:$seeds/$name-1.bmp"
    convert "$small" -colors 16 -type palette "BMP3:$seeds/$name-4.bmp"
    convert "$small" -colors 200 -type palette -compress RLE "BMP3:$seeds/$name-rle8.bmp"
    convert "$small" -define bmp:subtype=RGB555 "BMP:$seeds/$name-555.bmp"
    convert "$small" -define bmp:subtype=RGB565 "BMP:$seeds/$name-565.bmp"
    convert "$small" "BMP3:$seeds/$name-24.bmp"
    convert "$small" -alpha set -define bmp:subtype=ARGB8888 "BMP:$seeds/$name-32.bmp"
    convert "$small" "$seeds/$name.ico"
    convert "$small" \( -clone 0 -resize 16x16! \) "$seeds/$name-two.ico"
    rm "$small"
  done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len="$max_len"
         -artifact_prefix="$build/findings/$target/" -print_final_stats=1)
# The decoders' warnings would flood the log; the fuzzer's own output stays.
[ "$target" = model ] || options+=(-close_fd_mask=2)
[ "$workers" -gt 1 ] && options+=(-fork="$workers" -ignore_crashes=1)
log="$build/$target.log"
echo "fuzzing $target for $seconds s with $workers worker(s); log in $log"
set +e
"$build/$fuzzer" "$build/corpus/$target" "$seeds" "${options[@]}" >"$log" 2>&1
status=$?
set -e
grep -E '^(==|SUMMARY|Done [0-9]+ runs|stat::|#[0-9]+.*DONE)' "$log" || true
findings="$(find "$build/findings/$target" -type f | wc -l)"
echo "$findings finding(s) in $build/findings/$target"
if [ "$status" -ne 0 ] || [ "$findings" -gt 0 ]; then
  echo "fuzzer stopped with status $status; see $log" >&2
  exit 1
fi
