# Writes the page's service worker with the build it keeps named by a digest of the page's
# files, so that a browser sees a new worker exactly when a file changed.
#   cmake -DTEMPLATE=sw.js -DOUTPUT=out/sw.js -DFILES="a;b;c" -P stamp-worker.cmake
set(digests "")
foreach(file IN LISTS FILES)
  file(SHA256 "${file}" digest)
  string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING "${digest}" 0 16 BUILD)
string(RANDOM LENGTH 8 unique)
configure_file("${TEMPLATE}" "${OUTPUT}.${unique}.tmp" @ONLY)
file(RENAME "${OUTPUT}.${unique}.tmp" "${OUTPUT}")
