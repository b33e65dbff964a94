# GL, GLEW and (on Linux) EGL for the headless host.
if(EMSCRIPTEN)
  # The browser's WebGL 2: Emscripten's own GL headers and its stand-in for
  # GLEW; the page's link options pick WebGL 2 (web/CMakeLists.txt).
  add_library(zyki_glew INTERFACE)
  add_library(zyki::glew ALIAS zyki_glew)
elseif(WIN32)
  # Windows builds link a static GLEW built from source by scripts/build-windows.sh.
  set(ZYKI_GLEW_ROOT "" CACHE PATH "Prefix of a static GLEW build (include/, lib/)")
  if(NOT EXISTS "${ZYKI_GLEW_ROOT}/lib/libglew32.a" OR NOT EXISTS "${ZYKI_GLEW_ROOT}/include/GL/glew.h")
    message(FATAL_ERROR "No static GLEW in ZYKI_GLEW_ROOT='${ZYKI_GLEW_ROOT}'; build with scripts/build-windows.sh")
  endif()
  add_library(zyki_glew STATIC IMPORTED GLOBAL)
  set_target_properties(zyki_glew PROPERTIES
    IMPORTED_LOCATION ${ZYKI_GLEW_ROOT}/lib/libglew32.a
    INTERFACE_INCLUDE_DIRECTORIES ${ZYKI_GLEW_ROOT}/include
    INTERFACE_COMPILE_DEFINITIONS GLEW_STATIC
    INTERFACE_LINK_LIBRARIES opengl32)
  add_library(zyki::glew ALIAS zyki_glew)
else()
  set(OpenGL_GL_PREFERENCE GLVND)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
  find_package(GLEW 2.2 REQUIRED)
  add_library(zyki_glew INTERFACE)
  target_link_libraries(zyki_glew INTERFACE GLEW::GLEW OpenGL::OpenGL)
  add_library(zyki::glew ALIAS zyki_glew)
endif()
