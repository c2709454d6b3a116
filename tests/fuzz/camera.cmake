# Small random pages through the camera crop-deskew module's routines;
# seeds in corpus/camera.
vexo_fuzzer(imva_camera_routines_fuzz SOURCES CameraRoutinesFuzz.cpp LIBS imva_cdfc imva_ao imva_core)
