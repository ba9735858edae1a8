# Gathers the report cells the boot rows wrote, one file per row in a folder
# per machine, into one JSON-lines file per machine, rows in table order.
# cmake -DPARTS=<folder of machine folders> -DCELLS=<output folder> -P gather_cells.cmake
file(MAKE_DIRECTORY ${CELLS})
file(GLOB machines LIST_DIRECTORIES true ${PARTS}/*)
foreach(machine_dir IN LISTS machines)
  if(NOT IS_DIRECTORY ${machine_dir})
    continue()
  endif()
  get_filename_component(machine ${machine_dir} NAME)
  file(GLOB rows ${machine_dir}/*.json)
  list(SORT rows)
  set(lines "")
  foreach(row IN LISTS rows)
    file(READ ${row} text)
    string(APPEND lines "${text}")
  endforeach()
  file(WRITE ${CELLS}/${machine}.jsonl "${lines}")
endforeach()
