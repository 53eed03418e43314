#pragma once
// Widgets and text through Dear ImGui draw lists: every active RectTransform-bearing object is
// drawn in hierarchy order, in its own rotated and scaled space, then mapped to the window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/gl_util.h"
#include "platform/desktop/widget_layout.h"

struct SDL_Window;
struct ImDrawList;
struct ImDrawData;
struct ImFont;

namespace ht {

class WidgetRenderer {
public:
    // Needs the window's GL context to be current. Uses the font file when it can be read,
    // ImGui's built-in font otherwise.
    WidgetRenderer(SDL_Window* window, void* glContext, const std::string& fontPath);
    ~WidgetRenderer();
    WidgetRenderer(const WidgetRenderer&) = delete;
    WidgetRenderer& operator=(const WidgetRenderer&) = delete;

    // One frame of widgets: beginFrame, then drawWidgets and any overlay drawing, then render.
    void beginFrame();
    void drawWidgets(const Engine& engine);
    void render();

    [[nodiscard]] const CanvasFrame& frame() const { return frame_; }
    [[nodiscard]] const std::vector<WidgetBox>& boxes() const { return boxes_; }
    // The window's safe area in window pixels: anchored widgets keep inside it.
    void setSafeArea(const SafeArea& windowPixels) { safe_ = windowPixels; }
    [[nodiscard]] const SafeArea& safeArea() const { return safe_; }
    // Recomputes the layout for pointer handling between frames.
    void relayout(const Engine& engine);
    // Whether an opaque image of the current layout hides the whole window (a backdrop or a
    // loading screen), so nothing under it needs drawing.
    [[nodiscard]] bool screenCovered() const;
    [[nodiscard]] ImDrawList* overlay() const;
    [[nodiscard]] ImFont* font() const { return font_; }
    [[nodiscard]] bool fontLoaded() const { return fontLoaded_; }
    // The widget under the pointer (index into boxes()), for the hover tint.
    void setHovered(const GameObject* o) { hovered_ = o; }

    // Draw calls of the last frame (one per run of plain or lettered triangles).
    [[nodiscard]] int drawCalls() const { return drawCalls_; }

private:
    void drawBox(ImDrawList* dl, const WidgetBox& box);
    void renderDrawData(const ImDrawData& data);

    // The widgets go to GL in one upload per frame. Plain shapes (the font atlas's white
    // texel) are filled by a shader that reads no texture, letters by one that does: a
    // software renderer pays for every filtered texture read of every pixel.
    gl::Program plainProgram_, letterProgram_;
    gl::VertexArray vao_;
    gl::Buffer vertices_, indices_;
    gl::Texture fontTexture_;
    std::vector<unsigned char> vertexData_;
    std::vector<std::uint32_t> indexData_;
    int drawCalls_ = 0;

    CanvasFrame frame_;
    SafeArea safe_;
    std::vector<WidgetBox> boxes_;
    ImFont* font_ = nullptr;
    bool fontLoaded_ = false;
    const GameObject* hovered_ = nullptr;
};

// Whether the widgets draw a picture of their own for a sprite of exactly this name; a sprite of
// any other name is drawn as a plain panel of its colour.
[[nodiscard]] bool drawsSprite(std::string_view name);

// Draws `text` centred in the box of local size `size` mapped by `toPixels`; used by the
// advert overlay as well.
void drawTextIn(ImDrawList* dl, ImFont* font, const std::string& text, float fontSize, Vec2 size,
                const Affine2& toPixels, unsigned colour, int align);

} // namespace ht
