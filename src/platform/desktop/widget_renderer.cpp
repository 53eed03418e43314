#include "platform/desktop/widget_renderer.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <filesystem>

namespace ht {

namespace {

enum class SpriteKind { Panel, Circle, Star, Lock, ArrowRight, ArrowLeft, Tick };

SpriteKind spriteKind(const std::string& name) {
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto has = [&](const char* k) { return n.find(k) != std::string::npos; };
    if (has("star")) return SpriteKind::Star;
    if (has("lock")) return SpriteKind::Lock;
    if (has("tick") || has("check")) return SpriteKind::Tick;
    if (has("left") || has("prev") || has("back")) return SpriteKind::ArrowLeft;
    if (has("arrow") || has("right") || has("next")) return SpriteKind::ArrowRight;
    if (has("circle") || has("coin") || has("dot") || has("knob") || has("round")) return SpriteKind::Circle;
    return SpriteKind::Panel;
}

ImU32 rgba(Colour c, float tint = 1, float alphaMul = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::min(c.r * tint, 1.0f), std::min(c.g * tint, 1.0f),
                                                 std::min(c.b * tint, 1.0f), std::clamp(c.a * alphaMul, 0.0f, 1.0f)));
}

Colour mul(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Draws in the widget's own units; the caller maps the new vertices to pixels afterwards.
class LocalDraw {
public:
    LocalDraw(ImDrawList* dl, const Affine2& toPixels) : dl_(dl), map_(toPixels), start_(dl->VtxBuffer.Size) {}
    ~LocalDraw() {
        for (int i = start_; i < dl_->VtxBuffer.Size; ++i) {
            ImVec2& p = dl_->VtxBuffer[i].pos;
            Vec2 q = map_.apply({p.x, p.y});
            p = ImVec2(q.x, q.y);
        }
    }
    LocalDraw(const LocalDraw&) = delete;
    LocalDraw& operator=(const LocalDraw&) = delete;

private:
    ImDrawList* dl_;
    Affine2 map_;
    int start_;
};

void panel(ImDrawList* dl, ImVec2 a, ImVec2 b, Colour c, float tint, float alpha, float rounding) {
    dl->AddRectFilled(a, b, rgba(c, tint, alpha), rounding);
    // A light band on the upper half gives the panel some body.
    float h = b.y - a.y;
    if (h > 6 && c.a > 0.05f)
        dl->AddRectFilled(a, ImVec2(b.x, a.y + h * 0.45f), rgba({1, 1, 1, 0.10f}, 1, alpha), rounding,
                          ImDrawFlags_RoundCornersTop);
}

void star(ImDrawList* dl, ImVec2 c, float r, ImU32 col) {
    ImVec2 pts[10];
    for (int i = 0; i < 10; ++i) {
        float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        float rr = (i % 2 == 0) ? r : r * 0.45f;
        pts[i] = ImVec2(c.x + std::cos(a) * rr, c.y + std::sin(a) * rr);
    }
    for (int i = 0; i < 10; ++i) dl->AddTriangleFilled(c, pts[i], pts[(i + 1) % 10], col);
}

void drawImage(ImDrawList* dl, const Image& img, Vec2 size, float tint, float alpha) {
    Colour c = mul(img.colour, img.sprite.colour);
    const float w = size.x, h = size.y;
    float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
    SpriteKind kind = spriteKind(img.sprite.name);
    ImU32 col = rgba(c, tint, alpha);
    float rounding = std::min(w, h) * (img.sprite.name.empty() ? 0.0f : 0.18f);
    if (img.fill == Image::Fill::Horizontal) {
        if (f > 0) panel(dl, ImVec2(0, 0), ImVec2(w * f, h), c, tint, alpha, std::min(rounding, w * f * 0.5f));
        return;
    }
    if (img.fill == Image::Fill::Vertical) {
        if (f > 0) panel(dl, ImVec2(0, h * (1 - f)), ImVec2(w, h), c, tint, alpha, std::min(rounding, h * f * 0.5f));
        return;
    }
    if (img.fill == Image::Fill::Radial) {
        if (f <= 0) return;
        ImVec2 ctr(w / 2, h / 2);
        float r = std::min(w, h) / 2;
        int segs = std::max(3, static_cast<int>(48 * f));
        for (int i = 0; i < segs; ++i) {
            float a0 = -kPi / 2 + 2 * kPi * f * static_cast<float>(i) / static_cast<float>(segs);
            float a1 = -kPi / 2 + 2 * kPi * f * static_cast<float>(i + 1) / static_cast<float>(segs);
            dl->AddTriangleFilled(ctr, ImVec2(ctr.x + std::cos(a0) * r, ctr.y + std::sin(a0) * r),
                                  ImVec2(ctr.x + std::cos(a1) * r, ctr.y + std::sin(a1) * r), col);
        }
        return;
    }
    const ImVec2 ctr(w / 2, h / 2);
    const float r = std::min(w, h) / 2;
    switch (kind) {
    case SpriteKind::Panel: panel(dl, ImVec2(0, 0), ImVec2(w, h), c, tint, alpha, rounding); break;
    case SpriteKind::Circle:
        dl->AddCircleFilled(ctr, r, col, 32);
        dl->AddCircle(ctr, r * 0.8f, rgba({1, 1, 1, 0.35f}, 1, alpha), 32, std::max(1.0f, r * 0.08f));
        break;
    case SpriteKind::Star: star(dl, ctr, r, col); break;
    case SpriteKind::Lock: {
        float bw = r * 1.3f, bh = r * 1.0f;
        dl->AddRectFilled(ImVec2(ctr.x - bw / 2, ctr.y - bh * 0.1f), ImVec2(ctr.x + bw / 2, ctr.y + bh * 0.9f), col,
                          r * 0.12f);
        dl->PathArcTo(ImVec2(ctr.x, ctr.y - bh * 0.1f), bw * 0.32f, kPi, 2 * kPi, 16);
        dl->PathStroke(col, 0, std::max(1.0f, r * 0.16f));
        break;
    }
    case SpriteKind::ArrowRight:
    case SpriteKind::ArrowLeft: {
        float s = kind == SpriteKind::ArrowRight ? 1.0f : -1.0f;
        dl->AddTriangleFilled(ImVec2(ctr.x + s * r * 0.8f, ctr.y), ImVec2(ctr.x - s * r * 0.6f, ctr.y - r * 0.8f),
                              ImVec2(ctr.x - s * r * 0.6f, ctr.y + r * 0.8f), col);
        break;
    }
    case SpriteKind::Tick: {
        ImVec2 pts[3] = {ImVec2(ctr.x - r * 0.7f, ctr.y), ImVec2(ctr.x - r * 0.2f, ctr.y + r * 0.5f),
                         ImVec2(ctr.x + r * 0.7f, ctr.y - r * 0.6f)};
        dl->AddPolyline(pts, 3, col, 0, std::max(1.0f, r * 0.22f));
        break;
    }
    }
}

void drawSlider(ImDrawList* dl, const Slider& s, Vec2 size) {
    float range = s.maxValue - s.minValue;
    float t = range > 0 ? (s.value() - s.minValue) / range : 0;
    float h = size.y, w = size.x;
    float trackH = std::max(4.0f, h * 0.3f);
    ImVec2 a(0, h / 2 - trackH / 2), b(w, h / 2 + trackH / 2);
    dl->AddRectFilled(a, b, rgba({0.15f, 0.15f, 0.18f, 0.9f}), trackH / 2);
    dl->AddRectFilled(a, ImVec2(w * t, b.y), rgba({0.2f, 0.7f, 1.0f, 1}), trackH / 2);
    dl->AddCircleFilled(ImVec2(w * t, h / 2), h * 0.45f, rgba({0.95f, 0.95f, 0.98f, 1}), 24);
}

} // namespace

void drawTextIn(ImDrawList* dl, ImFont* font, const std::string& text, float fontSize, Vec2 size,
                const Affine2& toPixels, unsigned colour, int align) {
    if (text.empty() || fontSize <= 0) return;
    LocalDraw local(dl, toPixels);
    // Lines: explicit breaks, then word wrap at the box width.
    std::vector<std::pair<const char*, const char*>> lines;
    const char* s = text.c_str();
    const char* end = s + text.size();
    const float scale = fontSize / font->FontSize;
    while (s < end) {
        const char* nl = std::find(s, end, '\n');
        const char* ls = s;
        while (ls < nl) {
            const char* cut = size.x > fontSize ? font->CalcWordWrapPositionA(scale, ls, nl, size.x) : nl;
            if (cut == ls) cut = std::min(nl, ls + 1);
            lines.push_back({ls, cut});
            ls = cut;
            while (ls < nl && *ls == ' ') ++ls;
        }
        if (nl == s) lines.push_back({s, s});
        s = nl < end ? nl + 1 : end;
    }
    const float lineH = fontSize * 1.15f;
    float y = size.y / 2 - lineH * static_cast<float>(lines.size()) / 2 + (lineH - fontSize) / 2;
    const ImU32 shadow = (colour & 0xFF000000u) >> 1 & 0xFF000000u;
    for (auto [a, b] : lines) {
        float lw = font->CalcTextSizeA(fontSize, FLT_MAX, 0, a, b).x;
        float x = align == 0 ? 0 : (align == 2 ? size.x - lw : (size.x - lw) / 2);
        float off = std::max(1.0f, fontSize * 0.05f);
        dl->AddText(font, fontSize, ImVec2(x + off, y + off), shadow, a, b);
        dl->AddText(font, fontSize, ImVec2(x, y), colour, a, b);
        y += lineH;
    }
}

WidgetRenderer::WidgetRenderer(SDL_Window* window, void* glContext, const std::string& fontPath) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    std::error_code ec;
    if (!fontPath.empty() && std::filesystem::is_regular_file(fontPath, ec)) {
        ImFontConfig cfg;
        cfg.OversampleH = 2;
        font_ = io.Fonts->AddFontFromFileTTF(fontPath.c_str(), 40.0f, &cfg);
    }
    fontLoaded_ = font_ != nullptr;
    if (!font_) font_ = io.Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

WidgetRenderer::~WidgetRenderer() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void WidgetRenderer::beginFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    frame_ = canvasFor(io.DisplaySize.x, io.DisplaySize.y);
}

void WidgetRenderer::relayout(const Engine& engine) { boxes_ = layoutWidgets(engine, frame_.size); }

ImDrawList* WidgetRenderer::overlay() const { return ImGui::GetForegroundDrawList(); }

void WidgetRenderer::drawWidgets(const Engine& engine) {
    relayout(engine);
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f), false);
    for (const WidgetBox& box : boxes_) drawBox(dl, box);
    dl->PopClipRect();
}

void WidgetRenderer::drawBox(ImDrawList* dl, const WidgetBox& box) {
    const Affine2 toPx = Affine2::scale({frame_.scale, frame_.scale}) * box.toCanvas;
    GameObject* o = box.object;
    Button* btn = o->get<Button>();
    float tint = 1, alpha = 1;
    if (btn && btn->enabled()) {
        if (!btn->interactable)
            alpha = 0.55f;
        else if (btn->held())
            tint = 0.72f;
        else if (hovered_ == o)
            tint = 1.15f;
    }
    Image* img = o->get<Image>();
    {
        LocalDraw local(dl, toPx);
        if (img && img->enabled())
            drawImage(dl, *img, box.size, tint, alpha);
        else if (btn && btn->enabled())
            panel(dl, ImVec2(0, 0), ImVec2(box.size.x, box.size.y), {0.18f, 0.42f, 0.85f, 0.95f}, tint, alpha,
                  std::min(box.size.x, box.size.y) * 0.2f);
        if (auto* sl = o->get<Slider>(); sl && sl->enabled()) drawSlider(dl, *sl, box.size);
    }
    if (auto* tx = o->get<Text>(); tx && tx->enabled()) {
        int align = tx->align == Text::Align::Left ? 0 : (tx->align == Text::Align::Right ? 2 : 1);
        drawTextIn(dl, font_, tx->text, tx->fontSize, box.size, toPx, rgba(tx->colour, 1, alpha), align);
    }
}

void WidgetRenderer::render() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace ht
