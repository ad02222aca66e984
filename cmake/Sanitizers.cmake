# Optional sanitizer builds, for scripts/sanitize. Include this file before any
# target is defined: the flags apply to everything added after it. The script
# also loads it as the project's include, so it guards against a second pass.
include_guard(GLOBAL)

#   QUARBELL_SANITIZE=address  AddressSanitizer + UndefinedBehaviorSanitizer
#   QUARBELL_SANITIZE=thread   ThreadSanitizer
set(QUARBELL_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (ASan + UBSan) or 'thread' (TSan)")
set_property(CACHE QUARBELL_SANITIZE PROPERTY STRINGS "" address thread)

if(QUARBELL_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUARBELL_SANITIZE needs clang")
    endif()

    if(QUARBELL_SANITIZE STREQUAL "address")
        set(_quarbell_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
            "-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignore.txt")
    elseif(QUARBELL_SANITIZE STREQUAL "thread")
        set(_quarbell_sanitize_flags -fsanitize=thread)
    else()
        message(FATAL_ERROR "QUARBELL_SANITIZE must be empty, 'address' or 'thread', not '${QUARBELL_SANITIZE}'")
    endif()

    # Readable stacks in the reports: file and line are enough, and full
    # debug information would double the time JUCE's modules take to compile.
    add_compile_options(${_quarbell_sanitize_flags} -fno-omit-frame-pointer -gline-tables-only)
    add_link_options(${_quarbell_sanitize_flags})
endif()

# Under ASan + UBSan, JUCE's own module sources are compiled without the
# checks: our code stays checked, and so is every access it makes to memory
# JUCE allocated (the allocator is ASan's for the whole program), but the
# framework's sources compile in less than half the time. TSan keeps them
# instrumented: synchronisation it cannot see would show as races.
function(quarbell_sanitize_skip_juce_sources)
    if(NOT QUARBELL_SANITIZE STREQUAL "address")
        return()
    endif()
    get_property(modules GLOBAL PROPERTY _juce_module_names)
    set(sources "")
    foreach(module IN LISTS modules)
        get_target_property(module_sources ${module} INTERFACE_SOURCES)
        if(module_sources)
            list(APPEND sources ${module_sources})
        endif()
    endforeach()
    set(targets "")
    foreach(target IN LISTS ARGN)
        if(TARGET ${target})
            list(APPEND targets ${target})
        endif()
    endforeach()
    set_source_files_properties(${sources} TARGET_DIRECTORY ${targets}
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
endfunction()
