# Takes away a source install: the files that CMake's install manifest in
# the build folder lists, then the folders that the install made (as
# cmake/note_install_folders.cmake noted them) once they are empty, deepest
# first. Folders that were there before the install stay, and so does a
# folder that holds anything else. Both lists name paths without DESTDIR,
# which is put before each as the install did.
#
#   cmake -D BUILD_FOLDER=build [-D COMPONENT=name] -P cmake/uninstall.cmake
#
# (the uninstall target runs it: `sudo cmake --build build --target uninstall`).
if(NOT BUILD_FOLDER)
  message(FATAL_ERROR "uninstall: no BUILD_FOLDER given")
endif()
if(COMPONENT)
  set(suffix "_${COMPONENT}")
endif()
set(manifest "${BUILD_FOLDER}/install_manifest${suffix}.txt")
set(note "${BUILD_FOLDER}/install_folders${suffix}.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "uninstall: ${manifest} does not exist: nothing was installed from this build folder")
endif()

file(STRINGS "${manifest}" files)
list(TRANSFORM files PREPEND "$ENV{DESTDIR}")
foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(FATAL_ERROR "uninstall: cannot remove ${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()

set(folders)
if(EXISTS "${note}")
  file(STRINGS "${note}" folders)
endif()
list(TRANSFORM folders PREPEND "$ENV{DESTDIR}")
# A folder sorts after its parent, so the reverse order is deepest first.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${folder}")
    continue()
  endif()
  file(GLOB entries LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
  if(entries)
    message(STATUS "Keeping, not empty: ${folder}")
  else()
    message(STATUS "Removing folder: ${folder}")
    file(REMOVE_RECURSE "${folder}")
    if(EXISTS "${folder}")
      message(FATAL_ERROR "uninstall: cannot remove ${folder}")
    endif()
  endif()
endforeach()
file(REMOVE "${manifest}" "${note}")
