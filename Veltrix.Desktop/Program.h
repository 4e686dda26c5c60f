#pragma once

#include <string>
#include <vector>

// The process entry: loads and starts the engine, then runs the headless server or the desktop.
class Program {
public:
    static int Main(int argc, char** argv);
    // Only an exact "--server" as the first argument selects the server.
    static bool IsServerMode(const std::vector<std::string>& arguments);

    // How the windows draw. Auto is OpenGL unless the OpenGL renderer turns out to be a software
    // rasteriser: there the software scene graph, which repaints only what changed, costs a
    // fraction of the CPU of rasterising the whole window in OpenGL every frame.
    enum class SceneGraph { Auto, Software, OpenGl };
    // VELTRIX_SCENE_GRAPH: "software", "opengl", or anything else (unset included) for Auto.
    static SceneGraph SceneGraphFromSetting(const std::string& setting);
    // An OpenGL renderer's name (GL_RENDERER) that names a rasteriser running on the CPU.
    static bool IsSoftwareRasteriser(const std::string& renderer);
    // Sets the scene graph of the windows to come by VELTRIX_SCENE_GRAPH and the OpenGL renderer;
    // after the application object, before the first window. A backend asked of Qt itself
    // (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands.
    static void ChooseSceneGraph();
};
