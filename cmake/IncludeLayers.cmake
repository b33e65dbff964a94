# Fails when a source of the plug-in includes a header from a folder above its
# own. Run as a script: cmake -DROOT=<source tree> -P IncludeLayers.cmake
#
# The folders, lowest first; each may include its own and any folder below:
#   platform           operations that differ between Linux, Windows and the browser
#   ffgl               our FFGL kit: dispatch, parameters, GL helpers, the host's GL state
#   framework/shaders  program texts (they include nothing)
#   pipeline           the frame's parts: context, targets, samplers, main pass, effect memory, timing
#   fields             the analysis passes and their field grid
#   debris             the particle layer
#   framework          FXBase and the frame that calls every pass
#   plugin             the effect, registration and the host entry
#   host               the headless host for tests and tools
# web/, tools/, tests/ and benchmarks/ sit above all of them.
set(layers platform ffgl framework/shaders pipeline fields debris framework plugin host)

if(NOT ROOT)
  message(FATAL_ERROR "IncludeLayers: pass -DROOT=<source tree>")
endif()

# The layer of a path relative to ROOT (or of an include), -1 when outside every layer.
function(layer_of path out)
  set(found -1)
  set(best_length 0)
  set(index 0)
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${layer}/" AND length GREATER best_length)
      set(found ${index})
      set(best_length ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(climbs "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    layer_of("${source}" own)
    file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(NOT included MATCHES "/")
        continue()  # beside the file itself
      endif()
      layer_of("${included}" target)
      if(target EQUAL -1 OR target GREATER own)
        list(APPEND climbs "${source} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(climbs)
  list(JOIN climbs "\n  " shown)
  message(FATAL_ERROR "Includes that climb to a folder above their own:\n  ${shown}")
endif()
message(STATUS "No include climbs to a folder above its own.")
