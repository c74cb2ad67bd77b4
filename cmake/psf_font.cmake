# Turns a PC Screen Font (version 1, 256 glyphs of 8x16), gzip-compressed or
# not, into the comma-separated glyph bytes that pixels/vga_font.cc compiles
# in. The output names no path, so that the copy kept in fonts/ and the one a
# build makes are the same file byte for byte when the glyphs are.
#   cmake -DGZIP=... -DINPUT=font.psf.gz -DOUTPUT=font.inc -P psf_font.cmake
# Fails with a plain message when the file is not such a font.
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
set(raw "${OUTPUT}.psf")
execute_process(COMMAND "${GZIP}" -dcf "${INPUT}" OUTPUT_FILE "${raw}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${INPUT}: cannot be decompressed with ${GZIP}")
endif()
file(READ "${raw}" hex HEX)
file(REMOVE "${raw}")
string(LENGTH "${hex}" hex_length)
# Header: magic 36h 04h, mode (bit 0: 512 glyphs), bytes per glyph; then
# 256 glyphs of 16 bytes; a Unicode table may follow (mode bit 1).
if(hex_length LESS 8200)
  message(FATAL_ERROR "${INPUT}: too short for a font of 256 8x16 glyphs")
endif()
string(SUBSTRING "${hex}" 0 4 magic)
string(SUBSTRING "${hex}" 4 2 mode)
string(SUBSTRING "${hex}" 6 2 height)
if(NOT magic STREQUAL "3604" OR NOT height STREQUAL "10")
  message(FATAL_ERROR "${INPUT}: not a PSF1 font with 16-line glyphs")
endif()
if(mode STREQUAL "01" OR mode STREQUAL "03")
  message(FATAL_ERROR "${INPUT}: has 512 glyphs; a font of 256 is needed")
endif()
string(SUBSTRING "${hex}" 8 8192 glyphs)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," glyphs "${glyphs}")
# 16 bytes to a line: one glyph per line (CMake's expressions have no {16}).
string(REPEAT "0x..," 16 glyph_pattern)
string(REGEX REPLACE "(${glyph_pattern})" "\\1\n" glyphs "${glyphs}")
file(WRITE "${OUTPUT}.tmp"
     "// The 8x16 code page 865 console font's 256 glyphs, one per line (cmake/psf_font.cmake).\n"
     "${glyphs}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
