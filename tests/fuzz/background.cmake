# Background processing, the infrared dropout's automatic modes and the
# document type over small random pages, infrared planes and settings;
# seeds in corpus/background.
vexo_fuzzer(imva_background_page_fuzz SOURCES BackgroundPageFuzz.cpp
            LIBS "$<LINK_GROUP:RESCAN,imva_color_exports,imva_color,imva_gray_exports,imva_bw_exports>"
                 imva_filter imva_bgp imva_pg imva_lthreshold imva_bp imva_despeckle imva_core)
