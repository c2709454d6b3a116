# The colour dropout, keep, automatic colour detection and filter exports
# over small random pages, settings and custom colour lists; seeds in
# corpus/colour.
vexo_fuzzer(imva_colour_page_fuzz SOURCES ColourPageFuzz.cpp
            LIBS "$<LINK_GROUP:RESCAN,imva_color_exports,imva_color,imva_gray_exports,imva_bw_exports>"
                 imva_filter imva_bgp imva_pg imva_lthreshold imva_bp imva_despeckle imva_core)
