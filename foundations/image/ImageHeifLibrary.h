// The functions of libheif the HEIF codec calls, through one table: for
// Windows taken from libheif.dll (with libde265.dll) beside the module that
// holds the image layer, loaded at run time so that a user may replace
// them; elsewhere the library linked in.
#pragma once

#include <libheif/heif.h>

namespace cximage {

#define CXIMAGE_HEIF_FUNCTIONS(X)                     \
  X(heif_init)                                        \
  X(heif_context_alloc)                               \
  X(heif_context_free)                                \
  X(heif_context_set_maximum_image_size_limit)        \
  X(heif_context_read_from_memory_without_copy)       \
  X(heif_context_get_primary_image_handle)            \
  X(heif_image_handle_release)                        \
  X(heif_image_handle_get_width)                      \
  X(heif_image_handle_get_height)                     \
  X(heif_image_handle_has_alpha_channel)              \
  X(heif_image_handle_get_number_of_thumbnails)       \
  X(heif_image_handle_get_list_of_thumbnail_IDs)      \
  X(heif_image_handle_get_thumbnail)                  \
  X(heif_image_handle_get_color_profile_type)         \
  X(heif_image_handle_get_raw_color_profile_size)     \
  X(heif_image_handle_get_raw_color_profile)          \
  X(heif_image_handle_get_number_of_metadata_blocks)  \
  X(heif_image_handle_get_list_of_metadata_block_IDs) \
  X(heif_image_handle_get_metadata_size)              \
  X(heif_image_handle_get_metadata)                   \
  X(heif_decoding_options_alloc)                      \
  X(heif_decoding_options_free)                       \
  X(heif_decode_image)                                \
  X(heif_image_get_plane_readonly)                    \
  X(heif_image_get_width)                             \
  X(heif_image_get_height)                            \
  X(heif_image_get_bits_per_pixel_range)              \
  X(heif_image_release)

struct HeifLibrary {
#define CXIMAGE_HEIF_MEMBER(name) decltype(&::name) name;
  CXIMAGE_HEIF_FUNCTIONS(CXIMAGE_HEIF_MEMBER)
#undef CXIMAGE_HEIF_MEMBER
};

// The table, ready (heif_init called), or null when the library cannot be
// loaded or lacks one of the functions. Loaded once, kept for the process's
// life.
const HeifLibrary* OpenHeifLibrary();

}  // namespace cximage
