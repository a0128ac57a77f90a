# Install-time part of the install step: writes the desktop entry with the program's full path
# under the prefix of this install and puts it in place.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
set(program "${prefix}/${TANDEMIX_BINDIR}/tandemix")
# The Exec key takes a path with spaces or quoting characters only inside double quotes, with
# " ` $ \ escaped; a key file value writes a backslash twice and a field code's % as %%.
if(program MATCHES "[^A-Za-z0-9_./+-]")
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\1" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REPLACE "%" "%%" program "${program}")
  set(program "\"${program}\"")
endif()
file(READ "${TANDEMIX_ENTRY_TEMPLATE}" entry)
string(REPLACE "@PROGRAM@" "${program}" entry "${entry}")
file(WRITE "${TANDEMIX_ENTRY_STAGED}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${TANDEMIX_APPLICATIONS_DIR}" TYPE FILE FILES "${TANDEMIX_ENTRY_STAGED}")
