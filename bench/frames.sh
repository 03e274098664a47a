# Shared by the benchmark scripts (sourced, not run): the Release build they run, the 1280x720
# test frames and the median of a column in awk.

# configure_bench ROOT BUILD: a Release build of the programs and bench drivers in BUILD, made
# once; an existing one is configured again, so targets added since then are known.
configure_bench() {
  if [ -f "$2/CMakeCache.txt" ]; then
    cmake "$2" >/dev/null
  else
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DREELSMITH_TESTS=OFF -DREELSMITH_BENCH=ON >/dev/null
  fi
}

# make_frames FOLDER COUNT: FOLDER/f001.bmp .. fCOUNT.bmp, 24-bit, made once and kept.
make_frames() {
  mkdir -p "$1"
  if [ ! -f "$1/f$(printf %03d "$2").bmp" ]; then
    echo "making $2 frames ..."
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25,noise=alls=20:allf=t" \
      -frames:v "$2" -start_number 1 -pix_fmt bgr24 "$1/f%03d.bmp"
  fi
}

# An awk function median(a, n) of a[1..n] (sorts a); put it in front of a program's text.
median_awk='
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }'
