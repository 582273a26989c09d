// The 2D layer: batches of shapes, runs of filled circles, text and fonts, the fade and pointer.

#include <algorithm>
#include <cmath>

#include "library/core/vortanautil.h"
#include "platform/engine/engine_error.h"
#include "platform/engine_draw/library_backend_class.h"

namespace engine::library_draw {
namespace {

constexpr int32_t kBoldFont = 1;        // texture font flags
constexpr int32_t kCodePageGlyphs = 4;  //   characters 128 to 253 as well
constexpr int32_t kPointsPerInch = 72;
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr float kScreenDepth = 0.001f;
constexpr float kRadiansPerDegree = 0.017453f;  // the library's, so that rims fall alike
// The library draws a circle of at most this many segments; finer ones go to it as they are.
constexpr int32_t kMostCircleSegments = 1022;
// Triangles of circles a draw holds at most: the software rasteriser takes a long list of small
// triangles far slower than a few short ones (measured best near a hundred).
constexpr size_t kMostRunTriangles = 120;

}  // namespace

void LibraryBackend::StartBatch() {
  if (batch_) return;
  DrawShadows();
  EnsureScene();
  // Straight alpha over what is drawn unless asked otherwise, texels tinted by the corner colours.
  const BatchState& state = batchState_;
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(D3DRS_SRCBLEND, state.sourceBlend != 0
                                              ? static_cast<DWORD>(state.sourceBlend)
                                              : D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, state.destinationBlend != 0
                                               ? static_cast<DWORD>(state.destinationBlend)
                                               : D3DBLEND_INVSRCALPHA);
  // The settings' filters by number: the device has no cubic ones, and "none" samples the
  // nearest texel. The 3D drawing gets its own back at the end of the batch.
  constexpr DWORD kFilters[] = {D3DTEXF_POINT,  D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC,
                                D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT};
  constexpr int32_t kTrilinear = 2;
  for (size_t k = 0; k < kFilterStates.size(); ++k)
    device_->GetTextureStageState(0, kFilterStates[k], &filters3D_[k]);
  const DWORD filter =
      kFilters[std::clamp(state.filter, 0, static_cast<int32_t>(std::size(kFilters)) - 1)];
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
  device_->SetTextureStageState(0, D3DTSS_MIPFILTER,
                                state.filter == kTrilinear ? D3DTEXF_LINEAR : D3DTEXF_NONE);
  // One stage: a second that a 3D drawing left on (a tint, a landscape's detail) is no part of it.
  for (D3DTEXTURESTAGESTATETYPE op : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) {
    device_->SetTextureStageState(0, op, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, op, D3DTOP_DISABLE);
  }
  Screen2D_Start();
  batch_ = true;
  Pass(batchPass_ != nullptr ? batchPass_ : "2D", false);
}

void LibraryBackend::EndBatch() {
  if (!batch_) return;
  DrawCircles();
  Screen2D_End();
  libraryQueued_ = false;
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  for (size_t k = 0; k < kFilterStates.size(); ++k)
    device_->SetTextureStageState(0, kFilterStates[k], filters3D_[k]);
  batch_ = false;
}

void LibraryBackend::Draw2D(const Shape2D& shape) {
  if (recording_) {
    if ((shape.kind == Shape2D::Kind::Texture && surfaces_.contains(shape.deviceTexture)) ||
        (shape.kind == Shape2D::Kind::Text &&
         (engine_ == nullptr || engine_->Fonts().Get(shape.font) == nullptr))) {
      // What another surface shows may change without its drawing here changing; a font let go
      // draws nothing where its text was.
      Interrupt();
    } else {
      recording_->shapes.push_back(shape);
      if (heldBack_) {
        const std::vector<Shape2D>& last = shown_.at(targets_.back()).shapes;
        const size_t count = recording_->shapes.size();
        if (count <= last.size() && last[count - 1] == shape) return;
        Resume();
        return;
      }
    }
  }
  DrawShape(shape);
}

void LibraryBackend::DrawShape(const Shape2D& shape) {
  const BatchState state{shape.sourceBlend, shape.destinationBlend, shape.filter};
  if (state != batchState_) {
    EndBatch();
    batchState_ = state;
  }
  // Counted apart, text and other 2D drawing are batched apart; the order stays.
  const char* pass = shape.kind == Shape2D::Kind::Text ? "text" : "2D";
  if (statistics_ && batch_ && pass != batchPass_) EndBatch();
  if (!batch_) batchPass_ = pass;
  // A shape that can change only parts of what it covers is drawn in a batch of its own into
  // each, kept to it.
  if (const std::optional<std::vector<RECT>> parts = ShapeScissor(shape)) {
    for (const RECT& part : *parts) {
      EndBatch();
      StartBatch();
      Headless(device_)->SetScissor(part);
      Emit(shape);
    }
    EndBatch();
    return;
  }
  StartBatch();
  if (shape.kind == Shape2D::Kind::FilledCircle && shape.segments >= 1 &&
      shape.segments <= kMostCircleSegments) {
    QueueCircle(shape);
    return;
  }
  Emit(shape);
}

void LibraryBackend::Emit(const Shape2D& shape) {
  DrawCircles();
  libraryQueued_ = true;
  const uint32_t* c = shape.colours;
  switch (shape.kind) {
    case Shape2D::Kind::Texture:
      Screen2D_DrawTexture(shape.x1, shape.y1, shape.x2, shape.y2, c[0], c[1], c[2], c[3], shape.u1,
                           shape.v1, shape.u2, shape.v2, shape.deviceTexture);
      break;
    case Shape2D::Kind::FilledBox:
      Screen2D_DrawFilledBox(shape.x1, shape.y1, shape.x2, shape.y2, c[0], c[1], c[2], c[3]);
      break;
    case Shape2D::Kind::Box:
      Screen2D_DrawBox2(shape.x1, shape.y1, shape.x2, shape.y2, c[0], c[1], c[2], c[3]);
      break;
    case Shape2D::Kind::Line:
    case Shape2D::Kind::Line3D:
      Screen2D_DrawLine(shape.x1, shape.y1, shape.x2, shape.y2, c[0], c[1]);
      break;
    case Shape2D::Kind::FilledCircle:
      Screen2D_DrawFilledCircle(shape.x1, shape.y1, shape.x2, shape.segments, c[0]);
      break;
    case Shape2D::Kind::CircleBorder:
      Screen2D_DrawCircle(shape.x1, shape.y1, shape.x2, shape.segments, c[0]);
      break;
    case Shape2D::Kind::Text: {
      const Font* font = engine_ != nullptr ? engine_->Fonts().Get(shape.font) : nullptr;
      if (font == nullptr) break;
      const std::string text = win::CodePageFromUtf8(shape.text);
      if (font->textureFont) {
        TextureFont_Render(font->device, shape.x1, shape.y1, text.c_str(), c[0]);
      } else {
        NormalFont_Render(font->device, shape.x1, shape.y1, text.c_str(), c[0]);
      }
      break;
    }
  }
}

LibraryBackend::Texels LibraryBackend::SeenTexels(int32_t texture) {
  if (const auto known = seenTexels_.find(texture); known != seenTexels_.end())
    return known->second;
  PixelRect seen{};
  IDirect3DTexture8* picture = nullptr;  // the library's, no reference of ours
  D3DSURFACE_DESC desc{};
  if (TextureFactory_GetDXTexture(texture, &picture) != 0 && picture != nullptr &&
      picture->GetLevelDesc(0, &desc) == D3D_OK) {
    seen = {0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
    // Where the alpha of a texel is: its byte and the bits of it.
    const bool wide = desc.Format == D3DFMT_A8R8G8B8;
    const bool narrow = desc.Format == D3DFMT_A4R4G4B4 || desc.Format == D3DFMT_A1R5G5B5;
    const BYTE alphaBits = desc.Format == D3DFMT_A8R8G8B8   ? 0xFF
                           : desc.Format == D3DFMT_A4R4G4B4 ? 0xF0
                                                            : 0x80;
    D3DLOCKED_RECT locked{};
    if ((wide || narrow) && picture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      const size_t step = wide ? 4 : 2;
      PixelRect box{seen.right, seen.bottom, 0, 0};
      for (int32_t y = 0; y < seen.bottom; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
        for (int32_t x = 0; x < seen.right; ++x) {
          if ((row[static_cast<size_t>(x) * step + step - 1] & alphaBits) == 0) continue;
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
        }
      }
      picture->UnlockRect(0);
      return seenTexels_[texture] = {box.right > box.left ? box : PixelRect{}, seen};
    }
  }
  return seenTexels_[texture] = {seen, seen};
}

std::optional<std::vector<RECT>> LibraryBackend::ShapeScissor(const Shape2D& shape) {
  if (shape.kind != Shape2D::Kind::Texture || device_ == nullptr || engine_ == nullptr ||
      Headless(device_) == nullptr)
    return std::nullopt;
  // What the shape may change so far: the target, or the part of it kept to.
  D3DVIEWPORT8 viewport{};
  device_->GetViewport(&viewport);
  std::vector<PixelRect> areas{
      IntoBackBuffer()               ? PixelRect{0, 0, engine_->Width(), engine_->Height()}
      : surfaceShown_ != PixelRect{} ? surfaceShown_
                                     : PixelRect{0, 0, static_cast<int32_t>(viewport.Width),
                                                 static_cast<int32_t>(viewport.Height)}};
  bool trimmed = false;
  if (shape.keptToScene && IntoBackBuffer()) {
    areas[0] = engine_->SurfaceArea();
    trimmed = true;
  }
  // Clear texels add nothing where the source's share is their alpha and the target keeps its
  // own whole (or adds to it); "both" factors make plain alpha blending.
  const auto both = [&](int32_t factor) {
    return shape.sourceBlend == factor || shape.destinationBlend == factor;
  };
  const bool byAlpha =
      both(D3DBLEND_BOTHSRCALPHA) ||
      ((shape.sourceBlend == 0 || shape.sourceBlend == D3DBLEND_SRCALPHA) &&
       (shape.destinationBlend == 0 || shape.destinationBlend == D3DBLEND_INVSRCALPHA ||
        shape.destinationBlend == D3DBLEND_ONE) &&
       !both(D3DBLEND_BOTHINVSRCALPHA));
  const bool within = std::min({shape.u1, shape.u2, shape.v1, shape.v2}) >= 0 &&
                      std::max({shape.u1, shape.u2, shape.v1, shape.v2}) <= 1;
  const float wide = shape.x2 - shape.x1, high = shape.y2 - shape.y1;
  if (byAlpha && within && !surfaces_.contains(shape.deviceTexture) && wide != 0 && high != 0 &&
      shape.u1 != shape.u2 && shape.v1 != shape.v2) {
    const auto [seen, whole] = SeenTexels(shape.deviceTexture);
    const auto columns = static_cast<float>(whole.right), rows = static_cast<float>(whole.bottom);
    if (seen == PixelRect{} && whole != PixelRect{}) return std::vector<RECT>{};
    if (seen != whole) {
      // Texels per pixel, and how far the filter reaches from a texel at that shrinking: a
      // level's texel and its neighbour, the level at most one past the shrinking's.
      const float shrink = std::max(std::fabs((shape.u2 - shape.u1) * columns / wide),
                                    std::fabs((shape.v2 - shape.v1) * rows / high));
      const float levels = shrink > 1 ? std::ceil(std::log2(shrink)) : 0;
      const float reach = std::exp2(levels + 1) + 1;
      // The pixels whose samples read the seen texels along one axis of n texels, the shape's
      // texture coordinates t1 to t2 at pixels p1 to p2 (it may be turned over); a reach past an
      // edge of the texture wraps round to the other, as the 2D drawing repeats its textures.
      const auto spans = [reach](int32_t first, int32_t last, float n, float t1, float t2, float p1,
                                 float p2) {
        std::vector<std::pair<float, float>> texels{
            {static_cast<float>(first) - reach, static_cast<float>(last) + reach}};
        if (texels[0].first < 0) texels.emplace_back(texels[0].first + n, n);
        if (texels[0].second > n) texels.emplace_back(0.0f, texels[0].second - n);
        std::vector<std::pair<int32_t, int32_t>> pixels;
        for (const auto& [from, to] : texels) {
          const float a = p1 + (from / n - t1) / (t2 - t1) * (p2 - p1);
          const float b = p1 + (to / n - t1) / (t2 - t1) * (p2 - p1);
          pixels.emplace_back(static_cast<int32_t>(std::floor(std::min(a, b))) - 1,
                              static_cast<int32_t>(std::ceil(std::max(a, b))) + 1);
        }
        // Each pixel once: spans that meet are one.
        std::ranges::sort(pixels);
        std::vector<std::pair<int32_t, int32_t>> apart;
        for (const auto& span : pixels) {
          if (!apart.empty() && span.first <= apart.back().second)
            apart.back().second = std::max(apart.back().second, span.second);
          else
            apart.push_back(span);
        }
        return apart;
      };
      std::vector<PixelRect> parts;
      for (const auto& [left, right] :
           spans(seen.left, seen.right, columns, shape.u1, shape.u2, shape.x1, shape.x2))
        for (const auto& [top, bottom] :
             spans(seen.top, seen.bottom, rows, shape.v1, shape.v2, shape.y1, shape.y2))
          parts.push_back({std::max(areas[0].left, left), std::max(areas[0].top, top),
                           std::min(areas[0].right, right), std::min(areas[0].bottom, bottom)});
      areas = std::move(parts);
      trimmed = true;
    }
  }
  if (!trimmed) return std::nullopt;
  std::vector<RECT> scissors;
  int64_t kept = 0;
  for (const PixelRect& part : areas) {
    if (part.right <= part.left || part.bottom <= part.top) continue;
    scissors.push_back({part.left, part.top, part.right, part.bottom});
    kept += int64_t{part.right - part.left} * (part.bottom - part.top);
  }
  // A small saving is not worth the batch of its own.
  constexpr int64_t kLeastSaving = 16384;  // pixels
  const int64_t covered =
      static_cast<int64_t>(std::fabs(wide)) * static_cast<int64_t>(std::fabs(high));
  if (!scissors.empty() && covered - kept < kLeastSaving) return std::nullopt;
  return scissors;
}

void LibraryBackend::QueueCircle(const Shape2D& shape) {
  if (libraryQueued_) {
    Screen2D_End();
    Screen2D_Start();
    libraryQueued_ = false;
  }
  if (circles_.size() / 3 + static_cast<size_t>(shape.segments) > kMostRunTriangles) DrawCircles();
  const auto vertex = [&](float x, float y) {
    return ScreenVertex{x, y, kScreenDepth, kScreenDepth, shape.colours[0], 0, 0};
  };
  const float step = 360.0f / static_cast<float>(shape.segments);
  const auto rim = [&](int32_t i) {
    const float angle = static_cast<float>(i) * step * kRadiansPerDegree;
    return vertex(std::cos(angle) * shape.x2 + shape.x1, std::sin(angle) * shape.x2 + shape.y1);
  };
  // The library fans the rim around the centre; a fan from the first rim vertex covers the same
  // pixels, each once by the fill rule, with two triangles fewer. Fewer than three segments
  // enclose nothing.
  const ScreenVertex first = rim(0);
  ScreenVertex previous = rim(1);
  for (int32_t i = 2; i < shape.segments; ++i) {
    const ScreenVertex next = rim(i);
    circles_.insert(circles_.end(), {first, previous, next});
    previous = next;
  }
}

void LibraryBackend::DrawCircles() {
  if (circles_.empty()) return;
  // The library's 2D states, and back to the 3D ones after.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_LIGHTING, 0);
  device_->SetRenderState(D3DRS_SPECULARENABLE, 0);
  device_->SetRenderState(D3DRS_FOGENABLE, 0);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device_->SetVertexShader(kScreenFvf);
  TextureFactory_ApplyTexture(0, 0);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(circles_.size() / 3),
                           circles_.data(), sizeof(ScreenVertex));
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  LightFactory_ApplySpecularLighting();
  Atmosphere_ApplyFog();
  circles_.clear();
}

int32_t LibraryBackend::StoreFont(const Font& font) {
  Forget();
  if (direct3d_ == nullptr) return 0;
  const std::string name = "engine font " + std::to_string(++made_);
  int32_t id = 0;
  if (font.textureFont) {
    id = TextureFont_Create(name.c_str(), font.face.c_str(), font.size,
                            (font.bold ? kBoldFont : 0) | kCodePageGlyphs);
    if (id != 0) textureFonts_.push_back(id);
  } else {
    id = NormalFont_Create(name.c_str(), font.face.c_str(), font.size, font.bold ? 1 : 0, 0, 0);
  }
  if (id == 0)
    throw EngineError("CreateFont: the device cannot make a font of \"" + font.face + "\" at " +
                      std::to_string(font.size) + " points");
  if (!font.textureFont) {
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    const int32_t height =
        win::MulDiv(font.size, win::GetDeviceCaps(dc, win::LOGPIXELSY), kPointsPerInch);
    win::DeleteDC(dc);
    plainFonts_[id] =
        win::CreateFontA(-height, 0, 0, 0, font.bold ? win::FW_BOLD : win::FW_NORMAL, 0, 0, 0,
                         win::DEFAULT_CHARSET, win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS,
                         win::ANTIALIASED_QUALITY, win::VARIABLE_PITCH, font.face.c_str());
  }
  return id;
}

void LibraryBackend::ResetFonts() {
  Forget();
  for (const auto& [id, font] : plainFonts_)
    if (font != nullptr) win::DeleteObject(font);
  plainFonts_.clear();
  if (direct3d_ != nullptr) {
    for (const int32_t font : textureFonts_)
      TextureFactory_DeleteTexture(TextureFont_GetTexture(font));
    TextureFont_Unload();
  }
  textureFonts_.clear();
}

void LibraryBackend::MeasureText(const std::string& utf8, const Font& font, int32_t, int32_t& width,
                                 int32_t& height) {
  width = height = 0;
  const std::string text = win::CodePageFromUtf8(utf8);
  if (font.textureFont) {
    float w = 0, h = 0;
    TextureFont_GetExtent(font.device, text.c_str(), &w, &h);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return;
  }
  const auto found = plainFonts_.find(font.device);
  if (found == plainFonts_.end() || found->second == nullptr) return;
  // As the plain font draws: '\n' starts a line.
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::SelectObject(dc, found->second);
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    win::SIZE line{};
    win::GetTextExtentPoint32A(dc, text.data() + start, static_cast<int32_t>(end - start), &line);
    width = std::max(width, static_cast<int32_t>(line.cx));
    height += static_cast<int32_t>(line.cy);
    start = end + 1;
  }
  win::DeleteDC(dc);
}

void LibraryBackend::DrawOverlays() {
  const bool pointer = pointer_.texture != 0 && engine_ != nullptr;
  if (fade_ <= 0 && !pointer) return;
  batchPass_ = "2D";
  StartBatch();
  if (fade_ > 0) {
    const auto alpha = static_cast<uint32_t>(std::lround(std::min(fade_, 1.0f) * 255)) << 24;
    Screen2D_DrawFilledBox(0, 0, static_cast<float>(params_.BackBufferWidth),
                           static_cast<float>(params_.BackBufferHeight), alpha, alpha, alpha,
                           alpha);
    fade_ = 0;
  }
  if (pointer) {
    // The mouse in back-buffer pixels, as the program reads and draws it.
    const float x = static_cast<float>(engine_->Input().MouseX() - pointer_.hotX);
    const float y = static_cast<float>(engine_->Input().MouseY() - pointer_.hotY);
    Screen2D_DrawTexture(x, y, x + pointer_.width, y + pointer_.height, kUntinted, kUntinted,
                         kUntinted, kUntinted, 0, 0, 1, 1, pointer_.texture);
  }
  EndBatch();
}

}  // namespace engine::library_draw
