# Fails when a source of the plug-in calls GL outside the one place its idiom
# allows. Run as a script: cmake -DROOT=<source tree> -P GlIdioms.cmake
#
#   objects    glGen*, glCreate*, glDelete*: only the GL owner (ffgl/GlObject.cpp),
#              so every object has one owner that frees it
#   bindings   glUseProgram, glBindFramebuffer, glBindRenderbuffer, glBindTexture,
#              glActiveTexture, glViewport: only the draw path (ffgl/DrawPath.cpp) and the host
#              call's guard (ffgl/HostGlState.h), so every binding is known and
#              none has to be read back
#   locations  glGetUniformLocation: only where a linked program's table is read
#              (ffgl/UniformTable.cpp), never in a frame
#   building   glCompileShader, glLinkProgram: only the program (ffgl/GlShader.cpp)
#              and the background builder (ffgl/PendingProgram.cpp); and a
#              program's Compile( only in a function that sets GL up (its name
#              says Initialise, InitGL or Build) or in the builder
# Only the plug-in's folders are looked at; the host, tools, tests, the
# benchmark and the browser page make their own GL calls.
cmake_policy(SET CMP0057 NEW)
cmake_policy(SET CMP0007 NEW)
set(folders platform ffgl framework pipeline fields debris plugin)
set(rules objects bindings locations building)
set(objects_pattern "(^|[^A-Za-z0-9_])gl(Gen|Create|Delete)[A-Z][A-Za-z]*[ \t]*\\(")
set(objects_allowed ffgl/GlObject.cpp)
set(bindings_pattern "(^|[^A-Za-z0-9_])gl(UseProgram|BindFramebuffer|BindRenderbuffer|BindTexture|ActiveTexture|Viewport)[ \t]*\\(")
set(bindings_allowed ffgl/DrawPath.cpp ffgl/HostGlState.h)
set(locations_pattern "(^|[^A-Za-z0-9_])glGetUniformLocation[ \t]*\\(")
set(locations_allowed ffgl/UniformTable.cpp)
set(building_pattern "(^|[^A-Za-z0-9_])gl(CompileShader|LinkProgram)[ \t]*\\(")
set(building_allowed ffgl/GlShader.cpp ffgl/PendingProgram.cpp)
# A function that sets GL up, by its name.
set(setup_function "(Initiali[sz]e|InitGL|Build)[A-Za-z]*\\(|ForTesting\\(|^[A-Za-z].*PendingProgram::")

if(NOT ROOT)
  message(FATAL_ERROR "GlIdioms: pass -DROOT=<source tree>")
endif()

# Adds a breach: the source, what it breaks and the offending line, trimmed
# (a line read by file(STRINGS) shows its semicolons as list separators).
macro(add_breach source what line)
  string(STRIP "${line}" shown)
  string(REGEX REPLACE ";+$" "" shown "${shown}")
  string(REPLACE ";" "," shown "${shown}")
  list(APPEND breaches "${source}: ${what}: ${shown}")
endmacro()

set(breaches "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    foreach(rule IN LISTS rules)
      if(source IN_LIST ${rule}_allowed)
        continue()
      endif()
      file(STRINGS "${ROOT}/${source}" lines REGEX "${${rule}_pattern}")
      foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*//")
          continue()  # a comment that names the call
        endif()
        add_breach("${source}" "${rule}" "${line}")
      endforeach()
    endforeach()
    # A program's Compile( outside the functions that set GL up: the nearest
    # definition above it (a line at the left margin with a parenthesis), or
    # its own line, names the function.
    file(STRINGS "${ROOT}/${source}" lines REGEX "(^[A-Za-z].*\\()|\\.Compile\\(")
    set(function "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[A-Za-z].*\\(")
        set(function "${line}")
      endif()
      if(line MATCHES "\\.Compile\\(" AND NOT line MATCHES "^[ \t]*//" AND NOT function MATCHES "${setup_function}")
        add_breach("${source}" "building outside GL set-up" "${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " shown)
  message(FATAL_ERROR "GL calls outside the place their idiom allows:\n  ${shown}")
endif()
message(STATUS "Every GL call is where its idiom allows.")
