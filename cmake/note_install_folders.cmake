# Run by `cmake --install` before it puts anything in place, with
# intstats_install_folders (the install's folders, relative to the prefix)
# and intstats_build_folder set: notes which of those folders and their
# parents do not exist yet, so that cmake/uninstall.cmake can take away
# those that the removal of the files leaves empty. The note lies beside
# CMake's install manifest, named as the manifest is for the component, and
# like the manifest it names each folder without DESTDIR.
# Folders that an earlier install made, and that are still there, stay in
# the note: a second install into the same place makes nothing, but what
# the first made is still the install's.
if(CMAKE_INSTALL_COMPONENT)
  set(note "${intstats_build_folder}/install_folders_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(note "${intstats_build_folder}/install_folders.txt")
endif()

set(made)
if(EXISTS "${note}")
  file(STRINGS "${note}" noted)
  foreach(folder IN LISTS noted)
    if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
foreach(relative IN LISTS intstats_install_folders)
  set(folder "${CMAKE_INSTALL_PREFIX}/${relative}")
  cmake_path(NORMAL_PATH folder)
  string(REGEX REPLACE "(.)/$" "\\1" folder "${folder}")
  while(NOT EXISTS "$ENV{DESTDIR}${folder}")
    list(APPEND made "${folder}")
    cmake_path(GET folder PARENT_PATH parent)
    if(parent STREQUAL folder)
      break()
    endif()
    set(folder "${parent}")
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(SORT made)
list(JOIN made "\n" lines)
if(lines)
  string(APPEND lines "\n")
endif()
file(WRITE "${note}" "${lines}")
