// Scenes and the draw recorder.
#include "tests/platform/d3d/headless_fixture.h"

#include <array>
#include <cstring>

namespace {

using namespace d3dtest;

// A vertex of the 2D overlay format.
struct ScreenVertex {
  // Four floats, a four-byte colour and two floats make seven four-byte fields, which is the
  // 28-byte stride the first record is expected to report. Their order follows the position,
  // diffuse and texture order of kScreenFvf.
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
// Pre-transformed position with rhw, one diffuse colour and one set of 2D texture coordinates,
// matching the fields of ScreenVertex.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Its 12-byte layout matches D3DFVF_XYZ. The fixture's buffers store each vertex's number in x, so
// a recorded copy shows which vertices it came from.
struct Position {
  float x, y, z;
};

class DrawTest : public HeadlessDeviceTest {
 protected:
  // Every DrawTest body runs inside an open scene, because draws outside a scene are rejected.
  // ASSERT stops the test if BeginScene fails.
  void SetUp() override {
    HeadlessDeviceTest::SetUp();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
  }

  // A managed vertex buffer of count XYZ vertices whose x is the vertex number.
  IDirect3DVertexBuffer8* Positions(UINT count) {
    IDirect3DVertexBuffer8* buffer = nullptr;
    // EXPECT is used here rather than ASSERT because gtest's fatal assertions only work in
    // functions returning void. The caller owns the returned buffer and must Release it.
    EXPECT_EQ(device->CreateVertexBuffer(count * sizeof(Position), 0, D3DFVF_XYZ, D3DPOOL_MANAGED,
                                         &buffer),
              D3D_OK);
    BYTE* data = nullptr;
    // A lock offset and size of zero lock the whole buffer.
    buffer->Lock(0, 0, &data, 0);
    for (UINT i = 0; i < count; ++i) {
      // Vertex i gets x = i, so vertex 3 reads back as 3.0f.
      const Position p = {static_cast<float>(i), 0.0f, 0.0f};
      std::memcpy(data + i * sizeof(Position), &p, sizeof p);
    }
    buffer->Unlock();
    return buffer;
  }

  IDirect3DIndexBuffer8* Indices16(std::initializer_list<uint16_t> values) {
    IDirect3DIndexBuffer8* buffer = nullptr;
    // Each 16-bit index takes two bytes, so eight values need 16 bytes.
    EXPECT_EQ(device->CreateIndexBuffer(static_cast<UINT>(values.size() * 2), D3DUSAGE_WRITEONLY,
                                        D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer),
              D3D_OK);
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    // Copies the indices in list order, so index slot k holds the k-th value given.
    std::memcpy(data, values.begin(), values.size() * 2);
    buffer->Unlock();
    return buffer;
  }

  // Reads the x of one vertex from a record's byte copy at vertex * stride. memcpy is used because
  // the copy is raw bytes. Callers assert the copy's size first so the offset stays inside it.
  static float VertexX(const DrawRecord& record, UINT vertex) {
    float x = 0;
    std::memcpy(&x, record.vertices.data() + vertex * record.stride, sizeof x);
    return x;
  }
};

// Uses the base fixture, so no scene is open yet. The failed draw outside the scene leaves no
// record, which is why exactly one draw is counted at the end.
TEST_F(HeadlessDeviceTest, ScenesDoNotNestAndDrawsNeedOne) {
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  device->SetVertexShader(D3DFVF_XYZ);
  const Position triangle[3] = {};
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Position)),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Position)), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(control->Draws().size(), 1u);
}

TEST_F(DrawTest, UserPointerDrawsRecordACopyAndTheStateOfTheMoment) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  IDirect3DVertexBuffer8* stream = Positions(4);
  // The buffer is bound before the user-pointer draw so the test can check afterwards that the
  // draw unbinds it.
  device->SetStreamSource(0, stream, sizeof(Position));
  device->SetTexture(1, texture);
  device->SetVertexShader(kScreenFvf);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  std::array<ScreenVertex, 4> quad{};
  // Each vertex's x is its index, so the record's first and last vertices read 0 and 3.
  for (UINT i = 0; i < quad.size(); ++i)
    quad[i] = {float(i), 2.0f, 0.001f, 0.001f, 0xFF00FF00u, 0, 1};
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(ScreenVertex)),
            D3D_OK);
  quad[0].x = 99.0f;  // the record must not see later changes
  // Changing a render state between the two draws is what must make their state digests differ.
  device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(ScreenVertex)),
            D3D_OK);

  ASSERT_EQ(control->Draws().size(), 2u);
  const DrawRecord& first = control->Draws()[0];
  EXPECT_EQ(first.call, DrawCall::PrimitiveUP);
  EXPECT_EQ(first.primitive, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(first.primitiveCount, 2u);
  EXPECT_EQ(first.fvf, kScreenFvf);
  EXPECT_EQ(first.stride, 28u);
  // A strip of 2 triangles uses primitiveCount + 2 = 4 vertices.
  EXPECT_EQ(first.vertexCount, 4u);
  ASSERT_EQ(first.vertices.size(), 4 * sizeof(ScreenVertex));
  EXPECT_EQ(VertexX(first, 0), 0.0f);
  EXPECT_EQ(VertexX(first, 3), 3.0f);
  // Textures are recorded per stage, and stage 0 was never set.
  EXPECT_EQ(first.textures[0], nullptr);
  EXPECT_EQ(first.textures[1], texture);
  EXPECT_EQ(first.streamSource, nullptr);
  EXPECT_EQ(first.state.renderStates[D3DRS_ZWRITEENABLE], 0u);
  const DrawRecord& second = control->Draws()[1];
  EXPECT_EQ(VertexX(second, 0), 99.0f);
  EXPECT_NE(first.stateDigest, second.stateDigest);

  // bound and stride are preset to non-empty values so the test can see GetStreamSource overwrite
  // both.
  IDirect3DVertexBuffer8* bound = stream;
  UINT stride = 1;
  ASSERT_EQ(device->GetStreamSource(0, &bound, &stride), D3D_OK);
  EXPECT_EQ(bound, nullptr) << "a user-pointer draw unbinds stream 0";
  EXPECT_EQ(stride, 0u);
  // Positions left one reference, so once the binding's reference is gone this Release returns 0
  // and the buffer is not released again.
  EXPECT_EQ(stream->Release(), 0u) << "and drops the binding's reference";

  control->ClearDraws();
  EXPECT_TRUE(control->Draws().empty());
  // With recording off, a valid draw still succeeds and a null vertex pointer is still rejected,
  // but neither adds a record.
  control->SetRecording(false);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(ScreenVertex)),
            D3D_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nullptr, sizeof(ScreenVertex)),
            D3DERR_INVALIDCALL)
      << "draws are checked while not recorded";
  EXPECT_TRUE(control->Draws().empty());
  // The texture is unbound before release so the device holds no reference to it.
  device->SetTexture(1, nullptr);
  texture->Release();
}

TEST_F(DrawTest, BufferDrawsReadOnlyTheRangeTheyCover) {
  IDirect3DVertexBuffer8* buffer = Positions(6);
  device->SetVertexShader(D3DFVF_XYZ);
  device->SetStreamSource(0, buffer, sizeof(Position));
  // Starting at vertex 2, two lines cover 4 vertices (2 to 5). Only those are copied, so record
  // vertex 0 has x 2 and vertex 3 has x 5.
  ASSERT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 2, 2), D3D_OK);
  const DrawRecord& record = control->Draws().at(0);
  EXPECT_EQ(record.call, DrawCall::Primitive);
  EXPECT_EQ(record.startVertex, 2u);
  EXPECT_EQ(record.streamSource, buffer);
  ASSERT_EQ(record.vertices.size(), 4 * sizeof(Position));
  EXPECT_EQ(VertexX(record, 0), 2.0f);
  EXPECT_EQ(VertexX(record, 3), 5.0f);

  // Start 3 plus 4 vertices reaches vertex 7, but the buffer holds only 6.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 3, 2), D3DERR_INVALIDCALL) << "past the end";
  BYTE* data = nullptr;
  buffer->Lock(0, 0, &data, 0);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL) << "still locked";
  buffer->Unlock();
  // A stride of 8 is smaller than the 12-byte XYZ vertex.
  device->SetStreamSource(0, buffer, 8);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL)
      << "stride smaller than a vertex";
  device->SetStreamSource(0, buffer, sizeof(Position));
  // Shader 0 leaves no vertex format for the draw.
  device->SetVertexShader(0);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL) << "no format";
  // Only the first successful draw was recorded, so none of the failing draws added one.
  EXPECT_EQ(control->Draws().size(), 1u);
  device->SetStreamSource(0, nullptr, 0);
  buffer->Release();
}

TEST_F(DrawTest, IndexedDrawsAddTheBaseVertexAndCheckEveryIndex) {
  IDirect3DVertexBuffer8* vertices = Positions(10);
  IDirect3DIndexBuffer8* indices = Indices16({9, 0, 1, 2, 1, 3, 2, 9});
  device->SetVertexShader(D3DFVF_XYZ);
  device->SetStreamSource(0, vertices, sizeof(Position));
  // Base vertex 4 is added to every index read from the buffer.
  device->SetIndices(indices, 4);
  // Indices 1 to 6 (0, 1, 2, 1, 3, 2) reach vertices 4 + 0 to 4 + 3.
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 1, 2), D3D_OK);
  const DrawRecord& record = control->Draws().at(0);
  EXPECT_EQ(record.call, DrawCall::IndexedPrimitive);
  // The base vertex passed to SetIndices is kept on the record.
  EXPECT_EQ(record.baseVertexIndex, 4u);
  EXPECT_EQ(record.indexFormat, D3DFMT_INDEX16);
  EXPECT_EQ(record.indexBuffer, indices);
  ASSERT_EQ(record.vertices.size(), 4 * sizeof(Position));
  EXPECT_EQ(VertexX(record, 0), 4.0f);
  ASSERT_EQ(record.indices.size(), 12u);
  // The record holds the 6 copied indices as 12 bytes. The second index, 1, starts at byte 2.
  EXPECT_EQ(record.indices[2], 1);

  // Starting at slot 0 takes in the 9, which lies outside minIndex 0 to 0 + 4 - 1.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL)
      << "index 9 lies outside the declared vertex range";
  // Slots 4 to 9 run past the 8 indices in the buffer.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 4, 2), D3DERR_INVALIDCALL)
      << "past the end of the index buffer";
  // With base 7, vertices 7 to 10 are reached, but the buffer ends at vertex 9.
  device->SetIndices(indices, 7);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 1, 2), D3DERR_INVALIDCALL)
      << "the range passes the end of the vertex buffer";
  device->SetIndices(nullptr, 0);
  device->SetStreamSource(0, nullptr, 0);
  indices->Release();
  vertices->Release();
}

// Validation reads the index buffer's current contents, not the contents it had at an earlier
// draw.
TEST_F(DrawTest, IndexChecksFollowTheBuffersNewContents) {
  IDirect3DVertexBuffer8* vertices = Positions(10);
  IDirect3DIndexBuffer8* indices = Indices16({0, 1, 2, 1, 2, 3});
  device->SetVertexShader(D3DFVF_XYZ);
  device->SetStreamSource(0, vertices, sizeof(Position));
  device->SetIndices(indices, 0);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  BYTE* data = nullptr;
  // Byte offset 2 is the second index, which changes from 1 to 7.
  indices->Lock(2, 2, &data, 0);
  const uint16_t far = 7;
  std::memcpy(data, &far, sizeof far);
  indices->Unlock();
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL)
      << "the rewritten index 7 lies outside the range the same draw passed before";
  // Declaring 8 vertices makes the range 0 to 7, which admits the new index.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 2), D3D_OK);
  // Starting at slot 3, one triangle reads indices 1, 2, 3 and skips slot 1, which now holds 7.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 1), D3D_OK)
      << "a run without the rewritten index";

  IDirect3DIndexBuffer8* wide = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(3 * sizeof(uint32_t), D3DUSAGE_WRITEONLY, D3DFMT_INDEX32,
                                      D3DPOOL_MANAGED, &wide),
            D3D_OK);
  // The low 16 bits of the middle index are 3, inside the range 2 to 4, but the full 32-bit value
  // is far outside it.
  const std::array<uint32_t, 3> triangle = {2, 0x10003, 4};
  wide->Lock(0, 0, &data, 0);
  std::memcpy(data, triangle.data(), sizeof triangle);
  wide->Unlock();
  device->SetIndices(wide, 0);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 3, 0, 1), D3DERR_INVALIDCALL)
      << "all four bytes of a 32-bit index count";
  // Offset 4 is the second 32-bit index, which becomes 3 and brings the triangle into range.
  wide->Lock(4, 4, &data, 0);
  const uint32_t three = 3;
  std::memcpy(data, &three, sizeof three);
  wide->Unlock();
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 3, 0, 1), D3D_OK);
  device->SetIndices(nullptr, 0);
  device->SetStreamSource(0, nullptr, 0);
  wide->Release();
  indices->Release();
  vertices->Release();
}

TEST_F(DrawTest, BlendedFormatsDrawButTweeningNeedsASecondPosition) {
  // Three position floats, two weights and three normal floats give 32 bytes, matching
  // D3DFVF_XYZB2 | D3DFVF_NORMAL.
  struct BlendedVertex {
    float x, y, z;
    float weights[2];
    float nx, ny, nz;
  };
  const BlendedVertex triangle[3] = {};
  device->SetVertexShader(D3DFVF_XYZB2 | D3DFVF_NORMAL);
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_2WEIGHTS);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(BlendedVertex)),
            D3D_OK);
  // Three 32-byte vertices give a 96-byte copy.
  EXPECT_EQ(control->Draws().at(0).vertices.size(), sizeof triangle);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 28), D3DERR_INVALIDCALL)
      << "a stride that leaves out one weight";
  // The blended format has no second position, so once tweening is selected the same draw is
  // rejected.
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_TWEENING);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(BlendedVertex)),
            D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, IndexedUserPointerDrawsCopyTheReachedVertices) {
  struct ColouredVertex {
    float x, y, z;
    D3DCOLOR color;
  };
  std::array<ColouredVertex, 8> corners{};
  // The eight corners of a cube, each with x equal to its number. The 24 indices form 12 edges,
  // one line per pair.
  for (UINT i = 0; i < corners.size(); ++i) corners[i] = {float(i), 0, 0, 0xFFFFFFFFu};
  const std::array<uint16_t, 24> edges = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6,
                                          6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 8, 12, edges.data(), D3DFMT_INDEX16,
                                           corners.data(), sizeof(ColouredVertex)),
            D3D_OK);
  const DrawRecord& record = control->Draws().at(0);
  EXPECT_EQ(record.call, DrawCall::IndexedPrimitiveUP);
  // All 8 reached vertices of 16 bytes each are copied, along with 24 two-byte indices as 48
  // bytes.
  EXPECT_EQ(record.vertices.size(), 8 * sizeof(ColouredVertex));
  EXPECT_EQ(record.indices.size(), 48u);
  EXPECT_EQ(VertexX(record, 7), 7.0f);
  // Declaring 7 vertices allows indices 0 to 6, but the edges use corner 7.
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 7, 12, edges.data(), D3DFMT_INDEX16,
                                           corners.data(), sizeof(ColouredVertex)),
            D3DERR_INVALIDCALL)
      << "index 7 is outside 0 to 6";
  // D3DFMT_A8 is not an index format, so the draw is rejected.
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 8, 12, edges.data(), D3DFMT_A8,
                                           corners.data(), sizeof(ColouredVertex)),
            D3DERR_INVALIDCALL);
}

}  // namespace
