# The browser build (emcmake cmake -DHT_WEB_DEPS=<prefix>): one WebAssembly module with both
# doors, the web window and the headless one. The libraries come from the prefix that
# scripts/build_web_deps.sh builds; the content and the font are packed beside the module.
if(NOT HT_WEB_DEPS OR NOT EXISTS "${HT_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "HT_WEB_DEPS must name the prefix printed by scripts/build_web_deps.sh")
endif()

add_compile_options(-Wall -Wextra -Wpedantic)
# The game catches exceptions (a broken save or content file is told, not fatal): WebAssembly's
# own exception handling, which costs far less than emulating it in JavaScript.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# memcpy, memmove and memset of the game's own code as WebAssembly's bulk memory instructions
# rather than calls into the C library (which hands big copies to JavaScript). Browsers have
# had them for years (Chrome 75, Firefox 79, Safari 15).
add_compile_options(-mbulk-memory)
add_link_options(-mbulk-memory)
# This libc++ has coroutines in std::experimental only, which clang calls deprecated.
add_compile_options(-Wno-deprecated-experimental-coroutine)
if(HT_WERROR)
  add_compile_options(-Werror)
endif()

# Header-only libraries come from Debian's packages, copied so that no host include folder is
# on the path (it would shadow emscripten's own C library headers).
set(host_inc "${CMAKE_BINARY_DIR}/host-include")
file(COPY /usr/include/nlohmann DESTINATION "${host_inc}")
file(COPY /usr/include/stb/stb_image_write.h DESTINATION "${host_inc}")
# file(CONFIGURE) leaves a file whose contents did not change alone, so configuring again
# (./web does at every build) rebuilds nothing.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/stb_image_write.c"
  CONTENT "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")

file(GLOB_RECURSE web_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.cpp")
# The desktop door's blocking loop and the native window are replaced by the web ones.
list(FILTER web_srcs EXCLUDE REGEX ".*/src/app/desktop\\.cpp$")

# Code that runs when a screen is built or a command is read, not in every frame (the menus,
# the scenes' builders, the editor, the doors' start, the store, the adverts), is compiled for
# size: a smaller download. What runs each frame stays compiled for speed.
foreach(src IN LISTS web_srcs)
  if(src MATCHES "/src/(menus|scenes|editor|app|ads|results|rewards|state|platform/ads|platform/store)/")
    set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_OPTIONS -Os)
  endif()
endforeach()

set(HT_WEB_CONTENT_DIR "/content")
# The web window leaves the desktop window's pacing fields unused.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/platform/desktop/gl_window_web.cpp"
  PROPERTIES COMPILE_OPTIONS "-Wno-unused-private-field")
add_executable(hangtime ${web_srcs} "${CMAKE_BINARY_DIR}/stb_image_write.c")
set_target_properties(hangtime PROPERTIES OUTPUT_NAME hangtime SUFFIX ".js")
target_include_directories(hangtime PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/webpage/include")
# The libraries' headers are the system's, as pkg-config's are natively: their warnings are not ours.
target_include_directories(hangtime SYSTEM PRIVATE
  "${host_inc}"
  "${HT_WEB_DEPS}/include" "${HT_WEB_DEPS}/include/SDL2" "${HT_WEB_DEPS}/include/bullet"
  "${HT_WEB_DEPS}/include/imgui")
target_compile_definitions(hangtime PRIVATE HT_CONTENT_DIR="${HT_WEB_CONTENT_DIR}" HT_HAVE_DESKTOP=1)
target_link_directories(hangtime PRIVATE "${HT_WEB_DEPS}/lib")
target_link_libraries(hangtime PRIVATE imgui SDL2 BulletSoftBody BulletDynamics BulletCollision LinearMath sqlite3)

# SDL2's browser audio calls these JavaScript helpers of emscripten's library (a "$" in a flag
# would not survive the shell, hence the file).
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/web_library_functions.json"
  CONTENT "[\"$autoResumeAudioContext\", \"$dynCall\"]\n" @ONLY)
set(web_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
# The font cut down to the characters the game draws (its atlas holds U+0020 to U+00FF), made
# from Debian's font by fontTools; packed where the game looks for the whole font.
set(web_font_subset "${CMAKE_BINARY_DIR}/font/DejaVuSans.ttf")
add_custom_command(OUTPUT "${web_font_subset}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/font"
  COMMAND /usr/bin/python3 -m fontTools.subset "${web_font}" "--output-file=${web_font_subset}"
    --unicodes=U+0020-007E,U+00A0-00FF --layout-features= --no-hinting --desubroutinize
    --drop-tables+=GSUB,GPOS,GDEF,kern,FFTM,DSIG
  DEPENDS "${web_font}" VERBATIM)
add_custom_target(web_font DEPENDS "${web_font_subset}")
# Numbers are read by a fast exact path before the C library's (src/platform/core/web_strtod.cpp).
set(web_strtod_wrap -Wl,--wrap=strtod -Wl,--wrap=strtof)
target_link_options(hangtime PRIVATE ${web_strtod_wrap})
target_link_options(hangtime PRIVATE
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
  -sEXIT_RUNTIME=0 -sENVIRONMENT=web,node -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=[FS,ENV,ccall,cwrap,UTF8ToString,addRunDependency,removeRunDependency]
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web_library_functions.json"
    "--preload-file=${CMAKE_SOURCE_DIR}/content@${HT_WEB_CONTENT_DIR}" "--exclude-file=*.md"
  "--preload-file=${web_font_subset}@${web_font}")
add_dependencies(hangtime web_font)
# The packed content is made at link time: a changed content file links again.
file(GLOB_RECURSE web_content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
set_property(TARGET hangtime APPEND PROPERTY LINK_DEPENDS ${web_content} "${web_font_subset}")
# The page: index.html beside the module, its files under hashed names (scripts/web_page.py).
file(GLOB web_page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/webpage/*.html" "${CMAKE_SOURCE_DIR}/webpage/*.js")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/index.html"
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/web_page.py" "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}/webpage"
  DEPENDS "$<TARGET_FILE:hangtime>" ${web_page_files} "${CMAKE_SOURCE_DIR}/scripts/web_page.py" VERBATIM)
add_custom_target(web_page ALL DEPENDS "${CMAKE_BINARY_DIR}/index.html")

# The numbers' fast path checked against the C library's own reading (scripts/web_test.sh).
add_executable(web_strtod_check "${CMAKE_SOURCE_DIR}/tests/web/strtod_check.cpp"
  "${CMAKE_SOURCE_DIR}/src/platform/core/web_strtod.cpp")
set_target_properties(web_strtod_check PROPERTIES SUFFIX ".js")
target_link_options(web_strtod_check PRIVATE ${web_strtod_wrap} -sENVIRONMENT=node)
