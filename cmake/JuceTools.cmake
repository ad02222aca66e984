# Programs that use a few JUCE modules directly (tools, the renderer): they
# compile just those modules, with the same settings the plug-in uses.
function(quarbell_use_juce_modules target)
    target_link_libraries(${target} PRIVATE ${ARGN} juce::juce_recommended_config_flags)
    # Debian's JUCE reads images through the system libraries.
    if("juce::juce_gui_basics" IN_LIST ARGN OR "juce::juce_graphics" IN_LIST ARGN)
        target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)
    endif()
    target_compile_definitions(${target} PRIVATE
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0)
endfunction()
