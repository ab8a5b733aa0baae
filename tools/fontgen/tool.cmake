# The font generator rasterises TrueType fonts with FreeType and writes the
# PNG page with stb_image_write.
target_link_libraries(${VANTOR_TOOL} PRIVATE Freetype::Freetype)
target_include_directories(${VANTOR_TOOL} SYSTEM PRIVATE ${STB_INCLUDE_DIR})
