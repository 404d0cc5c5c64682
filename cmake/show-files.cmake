# show-files.cmake - the show's files, named once for the build, the page and
# the browser tests:
# - PEL_SHOW_DATA_FILES: what the show reads in data/ beside the program, the
#   files tools/datagen makes (in the order the page fetches them);
# - PEL_SHOW_FACE_PATH: the outline font's face that the browser build ships,
#   where Debian installs it (fonts-comic-neue); the page puts it at the same
#   path in its own file system, where the program looks for it;
# - PEL_SHOW_FACE_URL: where the face is beside the page.
# The browser build writes them into the page as show_files.js (platform/),
# which the page's loader and the browser tests read.
set(PEL_SHOW_DATA_FILES kafelki.jpg end.jpg a.jpg 1.jpg 2.jpg 3.jpg redmetal.jpg 1.lwo soundtrack.halvo)
set(PEL_SHOW_FACE_PATH /usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf)
set(PEL_SHOW_FACE_URL fonts/ComicNeue-Bold.otf)
