# Run by `cmake --install`: writes the desktop entry for the prefix being installed to (known only
# then: --prefix overrides the configured one) and installs it. Exec is the absolute path of the
# installed link, quoted as desktop entries require when it holds a space or a reserved character.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/bin/velnora")
if(program MATCHES "[^A-Za-z0-9/._+-]")
  # Inside the quotes ", `, $ and \ take a backslash; the file's own string escapes then double
  # every backslash; and % is the field-code sign anywhere in Exec.
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REPLACE "\"" "\\\"" program "${program}")
  string(REPLACE "`" "\\`" program "${program}")
  string(REPLACE "$" "\\$" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
string(REPLACE "%" "%%" VELNORA_DESKTOP_EXEC "${program}")
configure_file("${VELNORA_DESKTOP_SOURCE}/velnora.desktop.in" "${VELNORA_DESKTOP_BUILD}/velnora.desktop" @ONLY)
file(INSTALL DESTINATION "$ENV{DESTDIR}${prefix}/share/applications" TYPE FILE
     FILES "${VELNORA_DESKTOP_BUILD}/velnora.desktop")
