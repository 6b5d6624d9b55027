# The fuzz targets, their sources and libraries: built with libFuzzer by fuzz/CMakeLists.txt (the
# fuzz preset) and as plain replayers of saved inputs by tests/fuzz/CMakeLists.txt (the tests).
set(SORTIE_FUZZ_TARGETS scene_loader level scenario settings)

set(SORTIE_FUZZ_SOURCES_scene_loader ${PROJECT_SOURCE_DIR}/fuzz/FuzzSceneLoader.cpp)
set(SORTIE_FUZZ_DEPS_scene_loader sortie_game engine_runtime engine_data engine_ui)

set(SORTIE_FUZZ_SOURCES_level ${PROJECT_SOURCE_DIR}/fuzz/FuzzLevel.cpp
    ${PROJECT_SOURCE_DIR}/tools/scene-builder/Level.cpp
    ${PROJECT_SOURCE_DIR}/tools/scene-builder/SceneBuilder.cpp
    ${PROJECT_SOURCE_DIR}/tools/scene-builder/Json.cpp)
set(SORTIE_FUZZ_DEPS_level engine_data nlohmann_json::nlohmann_json)

set(SORTIE_FUZZ_SOURCES_scenario ${PROJECT_SOURCE_DIR}/fuzz/FuzzScenario.cpp)
set(SORTIE_FUZZ_DEPS_scenario sortie_app)

set(SORTIE_FUZZ_SOURCES_settings ${PROJECT_SOURCE_DIR}/fuzz/FuzzSettings.cpp)
set(SORTIE_FUZZ_DEPS_settings engine_prefs)

# sortie_fuzz_executable(TARGET NAME): NAME built from TARGET's sources and libraries.
function(sortie_fuzz_executable target name)
  add_executable(${name} ${SORTIE_FUZZ_SOURCES_${target}} ${ARGN})
  sortie_target_defaults(${name})
  target_compile_definitions(${name} PRIVATE SORTIE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${SORTIE_FUZZ_DEPS_${target}})
endfunction()
