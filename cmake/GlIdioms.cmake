# Fails when a source of the plug-in calls GL outside the one place its idiom
# allows. Run as a script: cmake -DROOT=<source tree> -P GlIdioms.cmake
#
#   objects    glGen*, glCreate*, glDelete*: only the GL owner (ffgl/GlObject.cpp),
#              so every object has one owner that frees it
#   bindings   glUseProgram, glBindFramebuffer, glBindRenderbuffer, glBindTexture,
#              glActiveTexture, glViewport: only the draw path (ffgl/DrawPath.cpp, its
#              binding steps ffgl/BindingSteps.h and set-up scopes ffgl/SetupBindings.cpp)
#              and the host call's guard (ffgl/HostGlState.h), so every binding is
#              known and none has to be read back
#   locations  glGetUniformLocation: only where a linked program's table is read
#              (ffgl/UniformTable.cpp), never in a frame
#   building   glCompileShader, glLinkProgram: only the program (ffgl/GlShader.cpp),
#              whose one link routine the background builder shares; and a
#              program's Compile( only in a function of the set-up list below
#   drawing    glDrawArrays, glDrawElements and the like, glClear*: only the draw
#              path and the quad it draws (ffgl/ScreenQuad.cpp), so every draw
#              and clear is a description the draw path issued
#   uniforms   glUniform*, glProgramUniform*: only the program (ffgl/GlShader.cpp),
#              whose value cache relies on every set going through it
#   questions  glGet*, glIs*, glCheckFramebufferStatus: only the files of the list
#              below, each for its reason; a threaded driver answers a question
#              only once its queue has drained, so a frame asks as little as it can
#   arrays     glBindVertexArray, glBindBuffer*: only the draw path, the guard and
#              the quad, which puts back what it found
# Only the plug-in's folders are looked at; the host, tools, tests, the
# benchmark and the browser page make their own GL calls.
cmake_policy(SET CMP0057 NEW)
cmake_policy(SET CMP0007 NEW)
set(folders platform ffgl framework pipeline fields debris plugin)
set(rules objects bindings locations building drawing uniforms questions arrays)
set(objects_pattern "(^|[^A-Za-z0-9_])gl(Gen|Create|Delete)[A-Z][A-Za-z]*[ \t]*\\(")
set(objects_allowed ffgl/GlObject.cpp)
set(bindings_pattern "(^|[^A-Za-z0-9_])gl(UseProgram|BindFramebuffer|BindRenderbuffer|BindTexture|ActiveTexture|Viewport)[ \t]*\\(")
set(bindings_allowed ffgl/DrawPath.cpp ffgl/BindingSteps.h ffgl/SetupBindings.cpp ffgl/HostGlState.h)
set(locations_pattern "(^|[^A-Za-z0-9_])glGetUniformLocation[ \t]*\\(")
set(locations_allowed ffgl/UniformTable.cpp)
set(building_pattern "(^|[^A-Za-z0-9_])gl(CompileShader|LinkProgram)[ \t]*\\(")
set(building_allowed ffgl/GlShader.cpp)
set(drawing_pattern "(^|[^A-Za-z0-9_])gl(Draw(Arrays|Elements|Range)[A-Za-z]*|Clear(Color|Depth[a-z]*|Stencil|Buffer[a-z]*)?)[ \t]*\\(")
set(drawing_allowed ffgl/DrawPath.cpp ffgl/ScreenQuad.cpp)
set(uniforms_pattern "(^|[^A-Za-z0-9_])gl(Program)?Uniform[0-9A-Za-z]*[ \t]*\\(")
set(uniforms_allowed ffgl/GlShader.cpp)
set(questions_pattern "(^|[^A-Za-z0-9_])gl(Get[A-Z][A-Za-z]*|Is[A-Z][A-Za-z]*|CheckFramebufferStatus)[ \t]*\\(")
set(questions_allowed
  ffgl/HostGlState.h          # the guard's one save of the host's state a call
  ffgl/DrawPath.cpp           # the viewport, outside a host call only
  ffgl/SetupBindings.cpp      # bindings around set-up, outside a host call or once a call
  ffgl/GlShader.cpp           # a program's status and log at link
  ffgl/PendingProgram.cpp     # the background build's completion, status and log
  ffgl/UniformTable.cpp       # a linked program's uniforms, read once
  ffgl/HostFormats.cpp        # the host's framebuffer and input formats, learnt once
  ffgl/FirstDraw.cpp          # a look-alike's storage and completeness, before its warm-up
  ffgl/OwnGlErrors.cpp        # the error flags, only after a call of ours the driver refused
  ffgl/ScreenQuad.cpp         # the bindings the quad's set-up puts back
  pipeline/InputTexture.cpp   # the frame's input check
  pipeline/RenderTarget.cpp   # a new target's size limit and completeness
  fields/BodyPhysics.cpp      # the pre-pass's two-target framebuffer's completeness
  pipeline/PassTimer.cpp      # timer results, only while pass timing is on
  pipeline/PerfLog.cpp        # timer results, only while the performance log is on
  platform/TextureSizeGl.cpp  # the input's size and format
  platform/GpuTimersWeb.cpp)  # the browser's stand-in for timer results
set(arrays_pattern "(^|[^A-Za-z0-9_])gl(BindVertexArray|BindBuffer[A-Za-z]*)[ \t]*\\(")
set(arrays_allowed ffgl/DrawPath.cpp ffgl/SetupBindings.cpp ffgl/HostGlState.h ffgl/ScreenQuad.cpp)
# The functions that set GL up, where a program may be compiled: GL
# initialisation and what it calls, the background builder's start, and the
# fixture's broken-program seam. Listed, not guessed from a name.
set(setup_functions
  Effect::InitGL PendingProgram::Start FXBase::BrokenForTesting BuildDebrisSimulation
  BodyPhysics::Initialise InertiaLowPass::Initialise InputSmoothing::Initialise MotionField::Initialise
  MaskField::InitialiseBlur MaskField::InitialiseBuild MaskField::InitialiseSmoothing
  HistoryCapture::Initialise PrePass::Initialise StatePasses::Initialise)
list(JOIN setup_functions "|" setup_alternatives)
set(setup_function "(^|[^A-Za-z0-9_:])(${setup_alternatives})\\(")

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
