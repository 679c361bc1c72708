# Every outside library comes from Debian; see scripts/packages.txt.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(Boost 1.81 EXACT REQUIRED COMPONENTS regex)
# A search that backtracks without end is given up after this many engine steps. Searches over
# UTF-16 text get no limit from the text's length, so the library's own ceiling (100 million
# steps, seconds of work) would hold up every sentence that a bad user rule runs over. Every file
# that uses the engine must see the same value.
set_property(TARGET Boost::regex APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS BOOST_REGEX_MAX_STATE_COUNT=5000000)
# Unicode character classes of the regular expressions over outside text.
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(nlohmann_json 3.11 REQUIRED)
# The sandboxed runtime of the online engines' scripts.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
# The text engine under the toolkit: the grid shapes a cell's text once and paints its glyphs.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
# FreeType under it, for the tests that look at how the text engine hands it a font.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# The toolkit's own widgets, for what it offers no call for: a grid's scroll bar shown disabled,
# and the desktop's settings object, whose font and resolution changes the toolkit does not pass on.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# Metafile pictures of the preview pages: EMF through SVG into an image, without a window library.
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
find_library(EMF2SVG_LIBRARY emf2svg REQUIRED)
# The web view library only for the targets that show web pages: it loads the web engine.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview core base)
set(QELT_WX_WEBVIEW_LIBRARIES ${wxWidgets_LIBRARIES})
# The source-style editor (Scintilla inside the toolkit) only for the targets that edit cells with it.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS stc core base)
set(QELT_WX_STC_LIBRARIES ${wxWidgets_LIBRARIES})
# The styled-text box only for the targets that edit rich-text cells with it.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS richtext html xml core base)
set(QELT_WX_RICHTEXT_LIBRARIES ${wxWidgets_LIBRARIES})
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
find_package(GTest REQUIRED)
if(QELT_BENCH)
  find_package(benchmark REQUIRED)
endif()

# wxWidgets as one target, so window libraries link it like any other dependency.
add_library(qelt_wx INTERFACE)
target_include_directories(qelt_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(qelt_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(qelt_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(qelt_wx INTERFACE ${wxWidgets_LIBRARIES})
add_library(qelt_wx_webview INTERFACE)
target_link_libraries(qelt_wx_webview INTERFACE ${QELT_WX_WEBVIEW_LIBRARIES} qelt_wx)
add_library(qelt_wx_stc INTERFACE)
target_link_libraries(qelt_wx_stc INTERFACE ${QELT_WX_STC_LIBRARIES} qelt_wx)
add_library(qelt_wx_richtext INTERFACE)
target_link_libraries(qelt_wx_richtext INTERFACE ${QELT_WX_RICHTEXT_LIBRARIES} qelt_wx)
