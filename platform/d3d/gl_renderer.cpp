// The OpenGL device's renderer: mirrors the core's resources into OpenGL objects and draws with
// the fixed-function pipeline, or with ARB vertex programs for vertex shaders (gl_shader.h).
//
// Conventions. Every colour target is a texture attached to one framebuffer object, and rows are
// kept in the layer's order (row 0 at the top) in OpenGL too, so that memory, render-to-texture
// and sampling agree without copies; presenting flips the image into the window. The device's
// matrices are row-vector and left-handed: loaded as they are, OpenGL reads them transposed, which
// is the column-vector form, and a z flip (kFlipZ) on both sides of the view makes OpenGL's eye
// space right-handed for lighting, fog and texture generation without changing what is seen.
#include "platform/d3d/device_core.h"
#include "platform/d3d/format.h"
#include "platform/d3d/gl.h"
#include "platform/d3d/gl_adapters.h"
#include "platform/d3d/gl_blend.h"
#include "platform/d3d/gl_context.h"
#include "platform/d3d/gl_shader.h"
#include "platform/d3d/gl_state.h"
#include "platform/d3d/shelf_packer.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace d3d {
namespace gl {
namespace {

using core::CubeTexture;
using core::DrawStream;
using core::DrawSubmission;
using core::IndexBuffer;
using core::RendererData;
using core::RendererSlot;
using core::Surface;
using core::SurfaceLayout;
using core::Texture;
using core::VertexBuffer;

constexpr uint64_t kNeverUploaded = ~uint64_t{0};
// The work of a frame is handed to the rasteriser once, when this share of the primitives of the
// frame before has been drawn, if the frame before had at least kFlushedFrame of them (see
// GlRenderer::Draw).
constexpr uint64_t kFlushedPercent = 80;
constexpr UINT kFlushedFrame = 20000;
// Render textures of at most this many texels are sampled from a copy (GlRenderer::TakeCopy). A
// bigger one is one the size of a view, drawn once and laid down once a frame: its copy would
// cost the processor more memory time than the one flush that sampling it as drawn costs.
constexpr UINT kMostCopiedTexels = 512 * 512;
// Render textures of at most this many texels are drawn in a target they share, when their format
// allows (GlRenderer::SharedPlace). A clear of all of one there is drawn as a rectangle, where the
// rasteriser clears a whole framebuffer of its own for nothing: for a texture much bigger than the
// tapes of an instrument panel, cleared whole every frame, that costs more than the
// framebuffer saves.
constexpr UINT kMostSharedTexels = 64 * 512;
// The side of a shared target, in texels: the small textures of a scene take a fifth of it.
constexpr UINT kSharedTargetSide = 1024;

class GlRenderer;

// Names of one object, deleted with it through the renderer that made them.
struct SurfaceData final : RendererData {
  explicit SurfaceData(GlRenderer* renderer) : owner(renderer) {}
  ~SurfaceData() override;
  GlRenderer* owner;
  GLuint texture = 0;      // a surface that is not part of a texture
  GLuint depthBuffer = 0;  // a depth surface
  // A texture holding the pixels `texture` is owed, copied over when the surface is next used
  // unless a clear of all of it comes first (a back buffer that a window's front took over).
  GLuint owedPixels = 0;
  uint64_t uploaded = kNeverUploaded;
  bool drawn = false;  // OpenGL holds pixels that memory does not
};

struct NameData final : RendererData {
  NameData(GlRenderer* renderer, GLuint object, bool isBuffer)
      : owner(renderer), name(object), buffer(isBuffer) {}
  ~NameData() override;
  GlRenderer* owner;
  GLuint name;
  bool buffer;
  uint64_t uploaded = kNeverUploaded;
  SamplerParams sampler;  // a texture's
  // A single-level texture drawn as a target is sampled from a copy of what was drawn, taken when
  // the drawing moves to another target (GlRenderer::TakeCopy says why).
  GLuint copy = 0;
  SamplerParams copySampler;
  bool copyCurrent = false;  // the copy holds the texture's pixels
  // A render texture drawn in a shared target: the target's internal format, and where in it.
  GLint sharedFormat = 0;  // 0: drawn in `name` itself
  ShelfPacker::Rect sharedRect;
  bool sharedAsked = false;  // a place was looked for
};

// What the draw framebuffer has attached.
struct Attachments {
  GLenum target = GL_TEXTURE_2D;
  GLuint texture = 0;
  GLint level = 0;
  GLuint depth = 0;

  bool operator==(const Attachments&) const = default;
};

// Where a colour surface lives in OpenGL.
struct ColorPlace {
  GLenum target;  // GL_TEXTURE_2D or a cube face
  GLuint texture;
  GLint level;
  // In a shared target: where the surface's row 0, column 0 lies, and the depth buffer that is
  // always attached with it.
  GLint x = 0;
  GLint y = 0;
  GLuint sharedDepth = 0;
};

class GlRenderer final : public core::Renderer {
 public:
  explicit GlRenderer(std::unique_ptr<Context> context, UINT units)
      : context_(std::move(context)), units_(units), cache_(units) {
    glGenFramebuffers(1, &drawFramebuffer_);
    glGenFramebuffers(1, &readFramebuffer_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const uint32_t opaqueWhite = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &opaqueWhite);
    // The device's flat shading takes the colour of a triangle's first vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  }

  ~GlRenderer() override {
    context_->MakeCurrent();
    context_->WaitShown();
    CountShading(-1);
    for (const auto& [counter, queries] : counted_)
      for (size_t kind = 0; kind < kCountKinds; ++kind)
        if (countTargets_[kind] != 0) glDeleteQueries(1, &queries[kind]);
    for (const std::vector<GLuint>& spare : spareQueries_)
      glDeleteQueries(static_cast<GLsizei>(spare.size()), spare.data());
    glDeleteFramebuffers(1, &drawFramebuffer_);
    glDeleteFramebuffers(1, &readFramebuffer_);
    glDeleteTextures(1, &white_);
    for (const auto& [window, front] : fronts_) glDeleteTextures(1, &front.texture);
    glDeleteTextures(1, &gammaTexture_);
    for (const auto& [format, shared] : sharedTargets_) {
      glDeleteTextures(1, &shared.texture);
      glDeleteRenderbuffers(1, &shared.depth);
    }
  }

  HRESULT Clear(Surface* target, Surface* depth, const std::vector<D3DRECT>& areas, DWORD flags,
                D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Draw(const DrawSubmission& draw) override;
  HRESULT Present(HWND window, Surface& backBuffer, const D3DGAMMARAMP* gamma) override;
  void Download(Surface& surface) override;
  void ReadPresented(HWND window, PresentedImage* image) override;
  void CountShading(int counter) override;
  std::vector<ShadedCounts> TakeShadedCounts() override;

  // Deletes an object's names (0 for none) with the context current.
  void DeleteNames(GLuint texture, GLuint renderbuffer, GLuint buffer);
  // Frees a texture's place in a shared target.
  void GiveBackShared(GLint format, const ShelfPacker::Rect& rect) {
    sharedTargets_.at(format).packer.GiveBack(rect);
  }

 private:
  // The shading counts: a query of each kind per stretch of drawing under one counter, and the
  // queries ended and not yet read.
  static constexpr size_t kFragmentCount = 0, kVertexCount = 1, kCountKinds = 2;
  std::array<GLenum, kCountKinds> countTargets_{};  // chosen on first use; 0: not counted
  int copyImages_ = -1;  // GL_ARB_copy_image is there (1) or not (0); -1 until asked
  int counting_ = -1;
  std::array<GLuint, kCountKinds> countQueries_{};
  std::vector<std::pair<int, std::array<GLuint, kCountKinds>>> counted_;
  std::array<std::vector<GLuint>, kCountKinds> spareQueries_;
  struct Front {
    GLuint texture = 0;
    UINT width = 0;
    UINT height = 0;
    GLint format = 0;  // internal format of the texels copied into it, 0 before the first copy
    D3DFORMAT surfaceFormat = D3DFMT_UNKNOWN;  // of the back buffer it was copied from
  };
  // Copies the back buffer's texels into the window's front texture.
  void KeepFront(Front& front, Surface& backBuffer);

  // Attaches the window's front texture for reading.
  void AttachForReading(const Front& front);
  // A copy of the picture bound for reading, through the ramp.
  GLuint ThroughGamma(GLint width, GLint height, const D3DGAMMARAMP& gamma);

  SurfaceData& DataOf(Surface& surface);
  NameData& TextureData(RendererSlot& slot, UINT levels, bool cube);
  ColorPlace PlaceOf(Surface& surface);
  // The texture's place in a shared target, found on first asking; false for a texture drawn in
  // its own.
  bool SharedPlace(Texture& texture, NameData& data);
  // Brings memory's pixels up to OpenGL; false when they were there already.
  bool Upload(Surface& surface);
  // The single-level texture whose only level the surface is; null for any other surface.
  static Texture* SingleLevelTexture(Surface& surface);
  // Copies what was drawn into a single-level texture to the copy it is sampled from.
  void TakeCopy(Surface& target);
  // Takes the owed copy of the texture, if it is owed one.
  void TakeCopyOf(const Texture& texture);
  GLuint DepthBufferOf(Surface& depth);
  // Binds the draw framebuffer to the target and depth surface, bringing up what memory changed.
  bool BindTargets(Surface* target, Surface* depth);
  // Turns the scissor on for a draw or clear of the rectangle of the bound target (its whole when
  // empty), offset to where the target lies; false when the scissor stays off.
  bool Scissor(RECT rect);
  ColorPlace AttachForReading(Surface& surface);
  TextureBinding BindTexture(IDirect3DBaseTexture8* texture);
  GLuint BufferName(const RendererSlot& slot, GLenum kind, const std::vector<BYTE>& bytes);
  // Binds a stream's buffer (or none) and gives where its vertex 0 is for the vertex arrays.
  VertexSource BindStream(const DrawStream& stream, UINT baseVertex);

  std::unique_ptr<Context> context_;
  GLuint drawFramebuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  GLuint white_ = 0;                   // sampled by stages that have no texture
  GLuint gammaTexture_ = 0;            // the picture a window is shown through the ramp
  std::vector<uint32_t> gammaPixels_;  // its texels
  SamplerParams whiteSampler_;
  UINT units_;  // texture units the fixed-function pipeline drives
  StateCache cache_;
  std::optional<Attachments> attached_;  // unknown when empty
  // The surfaces attached_ came from; deleting any surface empties attached_.
  const Surface* boundTarget_ = nullptr;
  const Surface* boundDepth_ = nullptr;
  // The single-level textures drawn into since their copies were last taken.
  std::vector<Surface*> owed_;
  // The targets small render textures share, by internal format, each with its depth buffer.
  struct SharedTarget {
    GLuint texture = 0;
    GLuint depth = 0;
    ShelfPacker packer{kSharedTargetSide, kSharedTargetSide};
  };
  std::map<GLint, SharedTarget> sharedTargets_;
  // The bound target's rectangle in a shared target; a zero width for a target of its own.
  ShelfPacker::Rect boundShare_;
  UINT framePrimitives_ = 0;      // drawn since the last present
  UINT lastFramePrimitives_ = 0;  // between the two presents before
  std::map<HWND, Front> fronts_;
  std::vector<float> positions_;  // pre-transformed positions of the current draw
  std::vector<BYTE> blended_;     // blended vertices of the current draw
};

void GlRenderer::DeleteNames(GLuint texture, GLuint renderbuffer, GLuint buffer) {
  context_->MakeCurrent();
  if (texture != 0) glDeleteTextures(1, &texture);
  if (renderbuffer != 0) glDeleteRenderbuffers(1, &renderbuffer);
  if (buffer != 0) glDeleteBuffers(1, &buffer);
  // OpenGL unbinds what it deletes and may hand the names out again.
  cache_.ForgetObjects();
  attached_.reset();
  // An owed copy's surface may be the one going: their textures are sampled as drawn instead.
  owed_.clear();
}

SurfaceData::~SurfaceData() { owner->DeleteNames(texture, depthBuffer, 0); }

NameData::~NameData() {
  owner->DeleteNames(buffer ? 0 : name, 0, buffer ? name : 0);
  if (copy != 0) owner->DeleteNames(copy, 0, 0);
  if (sharedFormat != 0) owner->GiveBackShared(sharedFormat, sharedRect);
}

SurfaceData& GlRenderer::DataOf(Surface& surface) {
  auto& data = surface.Slot().Data();
  if (!data) data = std::make_unique<SurfaceData>(this);
  return static_cast<SurfaceData&>(*data);
}

NameData& GlRenderer::TextureData(RendererSlot& slot, UINT levels, bool cube) {
  auto& data = slot.Data();
  if (!data) {
    GLuint name = 0;
    glGenTextures(1, &name);
    data = std::make_unique<NameData>(this, name, false);
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(target, name);
    cache_.ForgetUnitZero();
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  }
  return static_cast<NameData&>(*data);
}

// The software rasteriser takes up a new piece of work whenever the framebuffer changes. The
// instruments of a frame are drawn one render texture after another, a few tiles each: in one
// shared target, with one depth buffer attached throughout, they are one piece of work instead
// of one each, and the copies they are sampled from are taken from it at once.
bool GlRenderer::SharedPlace(Texture& texture, NameData& data) {
  if (data.sharedAsked) return data.sharedFormat != 0;
  data.sharedAsked = true;
  const SurfaceLayout& layout = texture.Level(0)->Layout();
  const GLint format = InternalFormatOf(layout.format);
  // Formats OpenGL must be able to draw in, uploaded as they are.
  if (texture.GetLevelCount() != 1 || (layout.usage & D3DUSAGE_RENDERTARGET) == 0 ||
      layout.width * layout.height > kMostSharedTexels || layout.format == D3DFMT_V8U8 ||
      (format != GL_RGBA8 && format != GL_RGB8)) {
    return false;
  }
  SharedTarget& shared = sharedTargets_[format];
  if (shared.texture == 0) {
    glGenTextures(1, &shared.texture);
    glBindTexture(GL_TEXTURE_2D, shared.texture);
    cache_.ForgetUnitZero();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, format, kSharedTargetSide, kSharedTargetSide, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &shared.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, shared.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSharedTargetSide,
                          kSharedTargetSide);
  }
  const std::optional<ShelfPacker::Rect> rect = shared.packer.Place(layout.width, layout.height);
  if (!rect) return false;
  data.sharedFormat = format;
  data.sharedRect = *rect;
  return true;
}

ColorPlace GlRenderer::PlaceOf(Surface& surface) {
  if (auto* texture = dynamic_cast<Texture*>(surface.Container())) {
    NameData& data = TextureData(texture->Slot(), texture->GetLevelCount(), false);
    if (SharedPlace(*texture, data)) {
      const SharedTarget& shared = sharedTargets_.at(data.sharedFormat);
      return {GL_TEXTURE_2D,
              shared.texture,
              0,
              static_cast<GLint>(data.sharedRect.x),
              static_cast<GLint>(data.sharedRect.y),
              shared.depth};
    }
    return {GL_TEXTURE_2D, data.name, static_cast<GLint>(surface.Level())};
  }
  if (auto* cube = dynamic_cast<CubeTexture*>(surface.Container())) {
    return {GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface.Face(),
            TextureData(cube->Slot(), cube->GetLevelCount(), true).name,
            static_cast<GLint>(surface.Level())};
  }
  SurfaceData& data = DataOf(surface);
  if (data.texture == 0) {
    glGenTextures(1, &data.texture);
    glBindTexture(GL_TEXTURE_2D, data.texture);
    cache_.ForgetUnitZero();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  if (data.owedPixels != 0) {
    glCopyImageSubData(data.owedPixels, GL_TEXTURE_2D, 0, 0, 0, 0, data.texture, GL_TEXTURE_2D, 0,
                       0, 0, 0, static_cast<GLsizei>(surface.Layout().width),
                       static_cast<GLsizei>(surface.Layout().height), 1);
    data.owedPixels = 0;
  }
  return {GL_TEXTURE_2D, data.texture, 0};
}

bool GlRenderer::Upload(Surface& surface) {
  SurfaceData& data = DataOf(surface);
  const uint64_t version = surface.Slot().Version();
  if (surface.IsDepth() || data.uploaded == version) return false;
  const ColorPlace place = PlaceOf(surface);
  const SurfaceLayout& layout = surface.Layout();
  glBindTexture(place.target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, place.texture);
  cache_.ForgetUnitZero();
  if (place.sharedDepth != 0) {
    UploadPixelsAt(place.x, place.y, layout.format, layout.width, layout.height, surface.Bits());
  } else {
    UploadPixels(place.target, place.level, layout.format, layout.width, layout.height,
                 surface.Bits());
  }
  data.uploaded = version;
  data.drawn = false;
  return true;
}

Texture* GlRenderer::SingleLevelTexture(Surface& surface) {
  auto* texture = dynamic_cast<Texture*>(surface.Container());
  return texture != nullptr && texture->GetLevelCount() == 1 ? texture : nullptr;
}

// The software rasteriser keeps the targets of its finished work until it reuses the work's
// record, and it flushes the work under way whenever sampling changes to a texture any record
// names as a target. Render surfaces redrawn each frame and then drawn on many quads would flush
// it at every quad; sampling a copy, which is never a target, lets the quads' work stay whole.
void GlRenderer::TakeCopy(Surface& target) {
  NameData& data = TextureData(SingleLevelTexture(target)->Slot(), 1, false);
  const SurfaceLayout& layout = target.Layout();
  const auto width = static_cast<GLsizei>(layout.width);
  const auto height = static_cast<GLsizei>(layout.height);
  if (data.copy == 0) {
    glGenTextures(1, &data.copy);
    glBindTexture(GL_TEXTURE_2D, data.copy);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    UploadPixels(GL_TEXTURE_2D, 0, layout.format, layout.width, layout.height, nullptr);
  } else {
    glBindTexture(GL_TEXTURE_2D, data.copy);
  }
  cache_.ForgetUnitZero();
  const ColorPlace place = AttachForReading(target);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, place.x, place.y, width, height);
  data.copyCurrent = true;
}

void GlRenderer::TakeCopyOf(const Texture& texture) {
  const auto owed = std::ranges::find_if(
      owed_, [&](const Surface* surface) { return surface->Container() == &texture; });
  if (owed == owed_.end()) return;
  Surface& target = **owed;
  owed_.erase(owed);
  TakeCopy(target);
}

GLuint GlRenderer::DepthBufferOf(Surface& depth) {
  SurfaceData& data = DataOf(depth);
  if (data.depthBuffer == 0) {
    glGenRenderbuffers(1, &data.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, data.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8,
                          static_cast<GLsizei>(depth.Layout().width),
                          static_cast<GLsizei>(depth.Layout().height));
  }
  return data.depthBuffer;
}

bool GlRenderer::BindTargets(Surface* target, Surface* depth) {
  // The copies are taken when drawing reaches another kind of target, all at once: the first
  // waits for the textures' drawing, the others find it done.
  if (Texture* texture = target != nullptr ? SingleLevelTexture(*target) : nullptr) {
    if (std::ranges::find(owed_, target) == owed_.end()) {
      TextureData(texture->Slot(), 1, false).copyCurrent = false;
      if (target->Layout().width * target->Layout().height <= kMostCopiedTexels) {
        owed_.push_back(target);
      }
    }
  } else {
    for (Surface* owed : owed_) TakeCopy(*owed);
    owed_.clear();
  }
  // Most draws go to the surfaces of the draw before, unchanged in memory since.
  if (attached_ && target == boundTarget_ && depth == boundDepth_ &&
      (target == nullptr || DataOf(*target).uploaded == target->Slot().Version())) {
    return true;
  }
  Attachments wanted;
  boundShare_ = {};
  if (target != nullptr) {
    Upload(*target);
    const ColorPlace place = PlaceOf(*target);
    // A shared target keeps its own depth buffer attached, so that moving between the textures
    // in it changes nothing attached; the depth test follows the draw's depth surface still.
    wanted = {place.target, place.texture, place.level, place.sharedDepth};
    if (place.sharedDepth != 0) {
      boundShare_ = {static_cast<UINT>(place.x), static_cast<UINT>(place.y), target->Layout().width,
                     target->Layout().height};
    }
  }
  if (depth != nullptr && wanted.depth == 0) wanted.depth = DepthBufferOf(*depth);
  cache_.SetOrigin(static_cast<GLint>(boundShare_.x), static_cast<GLint>(boundShare_.y));
  boundTarget_ = target;
  boundDepth_ = depth;
  if (attached_ == wanted) return true;
  attached_.reset();
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, wanted.target, wanted.texture,
                         wanted.level);
  glDrawBuffer(target != nullptr ? GL_COLOR_ATTACHMENT0 : GL_NONE);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, wanted.depth);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, wanted.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  attached_ = wanted;
  return true;
}

bool GlRenderer::Scissor(RECT rect) {
  const bool whole = rect.right <= rect.left || rect.bottom <= rect.top;
  if (boundShare_.width == 0) {
    if (whole) return false;
  } else {
    // Nothing drawn in a shared target may reach past the texture's rectangle.
    const auto width = static_cast<LONG>(boundShare_.width);
    const auto height = static_cast<LONG>(boundShare_.height);
    if (whole) rect = {0, 0, width, height};
    const auto x = static_cast<LONG>(boundShare_.x);
    const auto y = static_cast<LONG>(boundShare_.y);
    rect = {x + std::clamp(rect.left, LONG{0}, width), y + std::clamp(rect.top, LONG{0}, height),
            x + std::clamp(rect.right, LONG{0}, width),
            y + std::clamp(rect.bottom, LONG{0}, height)};
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  return true;
}

ColorPlace GlRenderer::AttachForReading(Surface& surface) {
  const ColorPlace place = PlaceOf(surface);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, place.target, place.texture,
                         place.level);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  return place;
}

HRESULT GlRenderer::Clear(Surface* target, Surface* depth, const std::vector<D3DRECT>& areas,
                          DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (areas.empty()) return D3D_OK;
  context_->MakeCurrent();
  const D3DRECT& first = areas.front();
  if (target != nullptr && (flags & D3DCLEAR_TARGET) && areas.size() == 1 && first.x1 <= 0 &&
      first.y1 <= 0 && first.x2 >= static_cast<LONG>(target->Layout().width) &&
      first.y2 >= static_cast<LONG>(target->Layout().height)) {
    DataOf(*target).owedPixels = 0;
  }
  if (!BindTargets(target, depth)) return D3DERR_INVALIDCALL;
  GLbitfield buffers = 0;
  if (flags & D3DCLEAR_TARGET) buffers |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) buffers |= GL_DEPTH_BUFFER_BIT;
  if (flags & D3DCLEAR_STENCIL) buffers |= GL_STENCIL_BUFFER_BIT;
  constexpr float kChannel = 255.0f;
  glClearColor(static_cast<float>((color >> 16) & 0xFF) / kChannel,
               static_cast<float>((color >> 8) & 0xFF) / kChannel,
               static_cast<float>(color & 0xFF) / kChannel,
               static_cast<float>(color >> 24) / kChannel);
  glClearDepth(z);
  glClearStencil(static_cast<GLint>(stencil));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFFFFFFFFu);
  // A clear of the whole framebuffer goes without a scissor: the rasteriser can then mark the
  // buffers cleared instead of writing every pixel.
  LONG width = 0x7FFFFFFF;
  LONG height = 0x7FFFFFFF;
  for (const Surface* bound : {target, depth}) {
    if (bound == nullptr) continue;
    width = std::min(width, static_cast<LONG>(bound->Layout().width));
    height = std::min(height, static_cast<LONG>(bound->Layout().height));
  }
  if (boundShare_.width == 0 && areas.size() == 1 && first.x1 == 0 && first.y1 == 0 &&
      first.x2 == width && first.y2 == height) {
    glClear(buffers);
  } else {
    for (const D3DRECT& area : areas) {
      if (area.x2 <= area.x1 || area.y2 <= area.y1) continue;
      Scissor({area.x1, area.y1, area.x2, area.y2});
      glClear(buffers);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  cache_.ForgetMasks();
  if (target != nullptr && (flags & D3DCLEAR_TARGET)) DataOf(*target).drawn = true;
  return D3D_OK;
}

TextureBinding GlRenderer::BindTexture(IDirect3DBaseTexture8* texture) {
  if (auto* flat = dynamic_cast<Texture*>(texture)) {
    bool uploaded = false;
    for (UINT level = 0; level < flat->GetLevelCount(); ++level) {
      uploaded = Upload(*flat->Level(level)) || uploaded;
    }
    NameData& data = TextureData(flat->Slot(), flat->GetLevelCount(), false);
    TakeCopyOf(*flat);
    // Pixels brought up from memory go to the copy as well, so that a texture once drawn as a
    // target is still sampled from its copy (TakeCopy says why); one in a shared target is only
    // ever sampled from its copy.
    if ((uploaded && data.copy != 0) || (SharedPlace(*flat, data) && !data.copyCurrent)) {
      TakeCopy(*flat->Level(0));
    }
    if (data.copyCurrent) return {GL_TEXTURE_2D, data.copy, true, &data.copySampler};
    return {GL_TEXTURE_2D, data.name, true, &data.sampler};
  }
  if (auto* cube = dynamic_cast<CubeTexture*>(texture)) {
    for (UINT face = 0; face < kCubeFaceCount; ++face) {
      for (UINT level = 0; level < cube->GetLevelCount(); ++level) {
        Upload(*cube->Find(static_cast<D3DCUBEMAP_FACES>(face), level));
      }
    }
    NameData& data = TextureData(cube->Slot(), cube->GetLevelCount(), true);
    return {GL_TEXTURE_CUBE_MAP, data.name, true, &data.sampler};
  }
  return {GL_TEXTURE_2D, white_, false, &whiteSampler_};
}

GLuint GlRenderer::BufferName(const RendererSlot& slot, GLenum kind,
                              const std::vector<BYTE>& bytes) {
  auto& data = slot.Data();
  if (!data) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    data = std::make_unique<NameData>(this, name, true);
  }
  auto& names = static_cast<NameData&>(*data);
  cache_.BindBuffer(kind, names.name);
  if (names.uploaded != slot.Version()) {
    glBufferData(kind, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_DYNAMIC_DRAW);
    names.uploaded = slot.Version();
  }
  return names.name;
}

VertexSource GlRenderer::BindStream(const DrawStream& stream, UINT baseVertex) {
  const size_t base = static_cast<size_t>(baseVertex) * stream.stride;
  if (stream.buffer != nullptr) {
    const GLuint name = BufferName(stream.buffer->Slot(), GL_ARRAY_BUFFER, stream.buffer->Bytes());
    return {name, reinterpret_cast<const BYTE*>(base), stream.stride, nullptr};
  }
  cache_.BindBuffer(GL_ARRAY_BUFFER, 0);
  return {0, stream.data + base, stream.stride, nullptr};
}

HRESULT GlRenderer::Draw(const DrawSubmission& draw) {
  context_->KeepCurrent();
  const FixedFunctionState& state = *draw.state;
  DrawInputs inputs;
  inputs.layout = draw.shader != nullptr ? VertexLayout{} : LayoutOf(state.vertexShader);
  for (UINT stage = 0; stage < ActiveStages(state, units_); ++stage) {
    inputs.textures[stage] = BindTexture(draw.textures[stage]);
  }
  if (!BindTargets(draw.target, draw.depth)) return D3DERR_INVALIDCALL;
  inputs.hasDepth = draw.depth != nullptr;
  const UINT weights = draw.shader != nullptr ? 0 : BlendWeightCount(state, inputs.layout);
  inputs.blended = weights > 0;
  cache_.Apply(state, inputs);

  if (draw.shader != nullptr) {
    if (!BeginShaderDraw(context_.get(), *draw.shader, *draw.constants, state.viewport)) {
      return D3DERR_INVALIDCALL;
    }
    // The program reads generic attributes; the fixed-function arrays were turned off.
    cache_.ForgetArrays();
    for (UINT stream = 0; stream < kMaxStreams; ++stream) {
      if (!draw.shader->program.UsesStream(stream)) continue;
      SetStreamAttributes(draw.shader->program, stream,
                          BindStream(draw.streams[stream], draw.baseVertex).source,
                          draw.streams[stream].stride);
    }
  } else {
    // Vertex i of the draw sits at source + i * stride; source is an offset into the bound buffer.
    const DrawStream& stream = draw.streams[0];
    const BYTE* memory = stream.buffer != nullptr ? stream.buffer->Bytes().data() : stream.data;
    const size_t base = static_cast<size_t>(draw.baseVertex) * stream.stride;
    VertexSource vertices;
    if (inputs.blended) {
      BlendVertices(state, inputs.layout, weights, memory + base, stream.stride, draw.firstVertex,
                    draw.vertexCount, &blended_);
      vertices.source = blended_.data();
      vertices.stride = stream.stride;
    } else {
      vertices = BindStream(stream, draw.baseVertex);
    }
    if (inputs.layout.pretransformed) {
      PretransformPositions(memory + base, stream.stride, draw.firstVertex, draw.vertexCount,
                            state.viewport, &positions_);
      vertices.positions = positions_.data();
    }
    cache_.SetVertexArrays(state, inputs, vertices);
  }

  // The scissor is on for its draw alone: clears, copies and the present go without it.
  const bool scissored = Scissor(state.scissor);
  const GLenum mode = PrimitiveMode(draw.primitive);
  const auto count =
      static_cast<GLsizei>(PrimitiveVertexCount(draw.primitive, draw.primitiveCount));
  if (draw.indexSize == 0) {
    glDrawArrays(mode, static_cast<GLint>(draw.firstVertex), count);
  } else {
    const GLenum type = draw.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    const BYTE* indices = draw.indexData;
    if (draw.indexBuffer != nullptr) {
      BufferName(draw.indexBuffer->Slot(), GL_ELEMENT_ARRAY_BUFFER, draw.indexBuffer->Bytes());
      indices =
          reinterpret_cast<const BYTE*>(static_cast<size_t>(draw.startIndex) * draw.indexSize);
    } else {
      cache_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glDrawElements(mode, count, type, indices);
  }
  if (scissored) glDisable(GL_SCISSOR_TEST);
  if (draw.shader != nullptr) EndShaderDraw(draw.shader->program);
  if (draw.target != nullptr) DataOf(*draw.target).drawn = true;
  // The software rasteriser starts on a frame's pixels only when its work is flushed, at the
  // latest by the present. Handed over most of the way through a big frame (in the landing frame,
  // after the landscape), those pixels are filled while the rest is still being prepared; each
  // hand-over makes the rasteriser load and store the tiles it touched once more, so there is one.
  const UINT before = framePrimitives_;
  framePrimitives_ += draw.primitiveCount;
  const auto share = static_cast<UINT>(lastFramePrimitives_ * kFlushedPercent / 100);
  if (lastFramePrimitives_ >= kFlushedFrame && before < share && framePrimitives_ >= share) {
    glFlush();
  }
  return D3D_OK;
}

void GlRenderer::CountShading(int counter) {
  context_->KeepCurrent();
  if (counting_ >= 0) {
    for (size_t kind = 0; kind < kCountKinds; ++kind)
      if (countTargets_[kind] != 0) glEndQuery(countTargets_[kind]);
    counted_.emplace_back(counting_, countQueries_);
  }
  counting_ = counter;
  if (counter < 0) return;
  if (countTargets_[kFragmentCount] == 0) {
    // Fragment-shader and vertex-shader invocations where the rasteriser reports them; else the
    // samples that passed, which leaves out what the depth test rejects, and no vertices.
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    constexpr GLenum kFragmentShaderInvocations = 0x82F4;
    constexpr GLenum kVertexShaderInvocations = 0x82F0;
    const bool statistics = extensions != nullptr &&
                            std::strstr(extensions, "GL_ARB_pipeline_statistics_query") != nullptr;
    countTargets_[kFragmentCount] = statistics ? kFragmentShaderInvocations : GL_SAMPLES_PASSED;
    countTargets_[kVertexCount] = statistics ? kVertexShaderInvocations : 0;
  }
  for (size_t kind = 0; kind < kCountKinds; ++kind) {
    if (countTargets_[kind] == 0) continue;
    // A query keeps the kind it was first begun with.
    std::vector<GLuint>& spare = spareQueries_[kind];
    if (spare.empty()) {
      spare.push_back(0);
      glGenQueries(1, &spare.back());
    }
    countQueries_[kind] = spare.back();
    spare.pop_back();
    glBeginQuery(countTargets_[kind], countQueries_[kind]);
  }
}

std::vector<core::Renderer::ShadedCounts> GlRenderer::TakeShadedCounts() {
  context_->MakeCurrent();
  CountShading(-1);
  std::vector<ShadedCounts> counts;
  for (const auto& [index, queries] : counted_) {
    if (counts.size() <= static_cast<size_t>(index)) counts.resize(static_cast<size_t>(index) + 1);
    ShadedCounts& count = counts[static_cast<size_t>(index)];
    for (size_t kind = 0; kind < kCountKinds; ++kind) {
      if (countTargets_[kind] == 0) continue;
      GLuint64 shaded = 0;
      glGetQueryObjectui64v(queries[kind], GL_QUERY_RESULT, &shaded);
      (kind == kFragmentCount ? count.fragments : count.vertices) += shaded;
      spareQueries_[kind].push_back(queries[kind]);
    }
  }
  counted_.clear();
  return counts;
}

void GlRenderer::Download(Surface& surface) {
  if (surface.IsDepth() || !surface.Slot().Data()) return;
  SurfaceData& data = DataOf(surface);
  if (!data.drawn) return;
  context_->MakeCurrent();
  const ColorPlace place = AttachForReading(surface);
  const SurfaceLayout& layout = surface.Layout();
  ReadPixels(place.x, place.y, layout.format, layout.width, layout.height, surface.Bits());
  data.drawn = false;
}

GLuint GlRenderer::ThroughGamma(GLint width, GLint height, const D3DGAMMARAMP& gamma) {
  gammaPixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, gammaPixels_.data());
  for (uint32_t& pixel : gammaPixels_) pixel = core::ThroughGammaRamp(pixel, gamma);
  if (gammaTexture_ == 0) glGenTextures(1, &gammaTexture_);
  glBindTexture(GL_TEXTURE_2D, gammaTexture_);
  cache_.ForgetUnitZero();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               gammaPixels_.data());
  return gammaTexture_;
}

void GlRenderer::AttachForReading(const Front& front) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, front.texture,
                         0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void GlRenderer::KeepFront(Front& front, Surface& backBuffer) {
  const auto width = static_cast<GLsizei>(backBuffer.Layout().width);
  const auto height = static_cast<GLsizei>(backBuffer.Layout().height);
  // A back buffer of its own swaps textures with the front, which the window then keeps without
  // a copy; the back buffer is owed its pixels only if the next frame does not clear them all.
  // A copy here would wait for the rasteriser to finish the frame before the present could be
  // handed over.
  if (backBuffer.Container() == nullptr && copyImages_ == 1 && front.texture != 0 &&
      front.width == static_cast<UINT>(width) && front.height == static_cast<UINT>(height) &&
      front.surfaceFormat == backBuffer.Layout().format) {
    SurfaceData& data = DataOf(backBuffer);
    PlaceOf(backBuffer);
    std::swap(data.texture, front.texture);
    data.owedPixels = front.texture;
    attached_.reset();
    return;
  }
  const ColorPlace place = PlaceOf(backBuffer);
  if (front.texture == 0) glGenTextures(1, &front.texture);
  if (copyImages_ < 0) {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    copyImages_ =
        extensions != nullptr && std::strstr(extensions, "GL_ARB_copy_image") != nullptr ? 1 : 0;
  }
  cache_.ForgetUnitZero();
  if (copyImages_ == 0 || place.target != GL_TEXTURE_2D) {
    AttachForReading(backBuffer);
    glBindTexture(GL_TEXTURE_2D, front.texture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, width, height, 0);
    front.format = GL_RGBA8;
  } else {
    // A copy of the texels as they are: the copy through a framebuffer shades every pixel of the
    // frame on the software rasteriser, this one only moves memory.
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, place.texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, place.level, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, front.texture);
    if (front.format != format || front.width != static_cast<UINT>(width) ||
        front.height != static_cast<UINT>(height)) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      front.format = format;
    }
    glCopyImageSubData(place.texture, GL_TEXTURE_2D, place.level, 0, 0, 0, front.texture,
                       GL_TEXTURE_2D, 0, 0, 0, 0, width, height, 1);
  }
  front.width = static_cast<UINT>(width);
  front.height = static_cast<UINT>(height);
  front.surfaceFormat = backBuffer.Layout().format;
}

HRESULT GlRenderer::Present(HWND window, Surface& backBuffer, const D3DGAMMARAMP* gamma) {
  context_->MakeCurrent();
  lastFramePrimitives_ = framePrimitives_;
  framePrimitives_ = 0;
  Upload(backBuffer);
  // The front and the gamma texture are the pictures the window was last shown: they change
  // once it has them.
  context_->WaitShown();
  // Keep what the window shows for GetFrontBuffer, and show it.
  Front& front = fronts_[window];
  KeepFront(front, backBuffer);
  GLuint shown = front.texture;
  if (gamma != nullptr) {
    AttachForReading(front);
    shown = ThroughGamma(static_cast<GLint>(front.width), static_cast<GLint>(front.height), *gamma);
  }
  context_->Show(window, shown, static_cast<int>(front.width), static_cast<int>(front.height));
  return D3D_OK;
}

void GlRenderer::ReadPresented(HWND window, PresentedImage* image) {
  const auto found = fronts_.find(window);
  if (found == fronts_.end()) return;
  context_->MakeCurrent();
  const Front& front = found->second;
  AttachForReading(front);
  image->width = front.width;
  image->height = front.height;
  image->pixels.resize(static_cast<size_t>(front.width) * front.height);
  glReadPixels(0, 0, static_cast<GLsizei>(front.width), static_cast<GLsizei>(front.height), GL_BGRA,
               GL_UNSIGNED_BYTE, image->pixels.data());
}

thread_local std::string lastError;

HRESULT MakeRenderer(const D3DDEVICE_CREATION_PARAMETERS& creation,
                     const D3DPRESENT_PARAMETERS& params,
                     std::unique_ptr<core::Renderer>* renderer) {
  const HWND window =
      params.hDeviceWindow != nullptr ? params.hDeviceWindow : creation.hFocusWindow;
  lastError.clear();
  std::unique_ptr<Context> context = Context::Create(window, &lastError);
  if (!context) return D3DERR_NOTAVAILABLE;
  // The presentation interval holds windowed too: it is how the caller asks for vertical sync.
  context->SetSwapInterval(
      params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0;
  int minor = 0;
  if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2 ||
      major * 10 + minor < 21) {
    lastError = std::string("OpenGL 2.1 is not available (version ") +
                (version != nullptr ? version : "unknown") + ")";
    return D3DERR_NOTAVAILABLE;
  }
  if (!HasVertexPrograms()) {
    lastError = "OpenGL lacks GL_ARB_vertex_program, which vertex shaders need";
    return D3DERR_NOTAVAILABLE;
  }
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  return Allocating([&] {
    *renderer = std::make_unique<GlRenderer>(std::move(context),
                                             std::min(static_cast<UINT>(units), kMaxTextureStages));
  });
}

}  // namespace
}  // namespace gl

void KeepFreedMemory() {
  constexpr int kKeptBytes = 1 << 30;     // memory freed below this stays with the process
  constexpr int kMappedBytes = 32 << 20;  // the largest threshold for a block of its own
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
  mallopt(M_MMAP_THRESHOLD, kMappedBytes);
}

IDirect3D8* CreateGlDirect3D(const GlConfig& config) {
  KeepFreedMemory();
  HeadlessConfig coreConfig;
  coreConfig.desktop = config.desktop;
  coreConfig.adapters = gl::ListAdapters(coreConfig.desktop);
  coreConfig.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5,
                               D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4,
                               D3DFMT_L8,       D3DFMT_A8,       D3DFMT_V8U8,     D3DFMT_DXT1,
                               D3DFMT_DXT3,     D3DFMT_DXT5};
  coreConfig.caps.TextureOpCaps &= ~D3DTEXOPCAPS_BUMPENVMAP;
  return new core::Direct3D(coreConfig, gl::MakeRenderer);
}

const std::string& GlDeviceError() { return gl::lastError; }

void InstallGlDirect3D(const GlConfig& config) {
  static GlConfig installed;
  installed = config;
  SetDirect3DCreator([] { return CreateGlDirect3D(installed); });
}

}  // namespace d3d
