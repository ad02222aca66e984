# JUCE's modules are interface libraries: every target that links one compiles
# the module's sources again. Programs that share one JUCE configuration link
# a static library of ours instead, which compiles them once:
#
#   quarbell_juce_base  juce_core, juce_audio_basics, juce_audio_formats,
#                       juce_dsp: the renderer, the preset writers, the
#                       example-song writer and the DAW comparers
#   quarbell_juce_gui   on top of it, juce_events up to juce_gui_extra and
#                       juce_audio_processors with VST3 and LV2 hosting: the
#                       host tests and the tools that draw
#
# Each plug-in keeps its own copy: JUCE compiles the plug-in's identity
# (JucePlugin_Name, JucePlugin_Build_Standalone, its channel layout...) into
# juce_gui_basics, juce_events, juce_audio_devices and juce_audio_processors.

# The JUCE modules that the given ones need, themselves included.
function(_quarbell_juce_module_closure out)
    set(closure "")
    set(pending ${ARGN})
    while(pending)
        list(POP_FRONT pending item)
        string(REGEX REPLACE "^juce::" "" module "${item}")
        if(NOT TARGET "${module}" OR "${module}" IN_LIST closure)
            continue()
        endif()
        get_property(is_module TARGET "${module}" PROPERTY INTERFACE_JUCE_MODULE_PATH SET)
        if(NOT is_module)
            continue()
        endif()
        list(APPEND closure "${module}")
        get_target_property(dependencies "${module}" INTERFACE_LINK_LIBRARIES)
        if(dependencies)
            list(APPEND pending ${dependencies})
        endif()
    endwhile()
    set(${out} "${closure}" PARENT_SCOPE)
endfunction()

# quarbell_add_juce_library(NAME MODULES module... [ON library] [DEFINITIONS definition...])
# A static library of the modules' sources, less those the library it is
# built ON already holds. It passes on the modules' include folders,
# definitions, options and link libraries, and its own DEFINITIONS, which its
# users are compiled with too.
function(quarbell_add_juce_library name)
    cmake_parse_arguments(arg "" "ON" "MODULES;DEFINITIONS" ${ARGN})
    _quarbell_juce_module_closure(modules ${arg_MODULES})

    # Built only for the programs that link it.
    add_library(${name} STATIC EXCLUDE_FROM_ALL)
    set_target_properties(${name} PROPERTIES QUARBELL_JUCE_MODULES "${modules}")

    set(compiled_below "")
    if(arg_ON)
        get_target_property(compiled_below ${arg_ON} QUARBELL_JUCE_MODULES)
        target_link_libraries(${name} PUBLIC ${arg_ON})
    endif()

    foreach(module IN LISTS modules)
        if(NOT module IN_LIST compiled_below)
            get_target_property(sources ${module} INTERFACE_SOURCES)
            target_sources(${name} PRIVATE ${sources})
        endif()

        foreach(kind INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES LINK_DIRECTORIES LINK_OPTIONS)
            get_target_property(values ${module} INTERFACE_${kind})
            if(values)
                set_property(TARGET ${name} APPEND PROPERTY ${kind} ${values})
                set_property(TARGET ${name} APPEND PROPERTY INTERFACE_${kind} ${values})
            endif()
        endforeach()

        # Everything the module links but other modules (system libraries,
        # pkg-config targets, header targets).
        get_target_property(libraries ${module} INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS libraries)
            string(REGEX REPLACE "^juce::" "" bare "${library}")
            if(NOT bare IN_LIST modules)
                target_link_libraries(${name} PUBLIC ${library})
            endif()
        endforeach()
    endforeach()

    target_compile_definitions(${name} PUBLIC ${arg_DEFINITIONS})
    target_link_libraries(${name} PUBLIC juce::juce_recommended_config_flags)
endfunction()

# The settings every program of ours outside the plug-ins has had.
set(QUARBELL_JUCE_PROGRAM_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0)

quarbell_add_juce_library(quarbell_juce_base
    MODULES juce::juce_audio_formats juce::juce_dsp
    DEFINITIONS ${QUARBELL_JUCE_PROGRAM_DEFINITIONS})
# Debian's JUCE strips its bundled codecs: juce_audio_formats needs the system ones.
target_link_libraries(quarbell_juce_base PUBLIC PkgConfig::QUARBELL_CODECS)

quarbell_add_juce_library(quarbell_juce_gui
    ON quarbell_juce_base
    MODULES juce::juce_audio_processors juce::juce_gui_basics
    DEFINITIONS
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
# Debian's JUCE reads images through the system libraries.
target_link_libraries(quarbell_juce_gui PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)

# A program that compiles the modules it uses itself, with its own flags (the
# fuzzers instrument the framework's code too).
function(quarbell_compile_juce_modules target)
    target_link_libraries(${target} PRIVATE ${ARGN} juce::juce_recommended_config_flags)
    target_compile_definitions(${target} PRIVATE ${QUARBELL_JUCE_PROGRAM_DEFINITIONS})
endfunction()
