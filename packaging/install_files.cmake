# Runs at install time, when the prefix is known: the example list naming the
# installed songs, and the desktop entry starting the installed launcher.
# Expects TARVINE_EXAMPLE_SONGS (file names) to be set.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(list "")
foreach(song IN LISTS TARVINE_EXAMPLE_SONGS)
    string(APPEND list "${CMAKE_INSTALL_PREFIX}/lib/tarvine/examples/${song}\r\n")
endforeach()
file(WRITE "${root}/lib/tarvine/example.lst" "${list}")
message(STATUS "Installing: ${root}/lib/tarvine/example.lst")

file(WRITE "${root}/share/applications/tarvine.desktop" "[Desktop Entry]
Type=Application
Version=1.0
Name=Tarvine
GenericName=Jukebox
Comment=Play MP3 files and internet radio streams
Exec=\"${CMAKE_INSTALL_PREFIX}/bin/tarvine\" %f
Icon=tarvine
Terminal=false
Categories=AudioVideo;Audio;Player;
MimeType=audio/mpeg;
")
message(STATUS "Installing: ${root}/share/applications/tarvine.desktop")
