# velorin_proto_library(<target> DIR <dir relative to source root> PROTOS <files...> [GRPC]
#                       [IMPORTS <dir relative to source root>...] [LIBS <proto targets>...])
#
# Generates C++ (and with GRPC, gRPC service stubs) from .proto files that import
# each other by bare file name, and builds them into a static library. Output goes
# to <build>/gen/<dir>/ so that users include "<dir>/name.pb.h". IMPORTS are further
# directories whose files may be imported by bare name; LIBS are the proto
# libraries generated from them.
function(velorin_proto_library target)
  cmake_parse_arguments(ARG "GRPC" "DIR" "PROTOS;IMPORTS;LIBS" ${ARGN})
  set(src_dir ${CMAKE_SOURCE_DIR}/${ARG_DIR})
  set(out_dir ${CMAKE_BINARY_DIR}/gen/${ARG_DIR})
  file(MAKE_DIRECTORY ${out_dir})

  set(all_protos)
  foreach(proto IN LISTS ARG_PROTOS)
    list(APPEND all_protos ${src_dir}/${proto})
  endforeach()
  set(import_args)
  foreach(dir IN LISTS ARG_IMPORTS)
    list(APPEND import_args --proto_path=${CMAKE_SOURCE_DIR}/${dir})
    file(GLOB imported ${CMAKE_SOURCE_DIR}/${dir}/*.proto)
    list(APPEND all_protos ${imported})
  endforeach()

  set(sources)
  set(headers)
  foreach(proto IN LISTS ARG_PROTOS)
    get_filename_component(stem ${proto} NAME_WE)
    set(outputs ${out_dir}/${stem}.pb.cc ${out_dir}/${stem}.pb.h)
    set(args --proto_path=${src_dir} ${import_args} --cpp_out=${out_dir})
    if(ARG_GRPC)
      list(APPEND outputs ${out_dir}/${stem}.grpc.pb.cc ${out_dir}/${stem}.grpc.pb.h)
      list(APPEND args --grpc_out=${out_dir} --plugin=protoc-gen-grpc=${VELORIN_GRPC_CPP_PLUGIN})
    endif()
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND protobuf::protoc ${args} ${src_dir}/${proto}
      DEPENDS ${all_protos} protobuf::protoc
      COMMENT "protoc ${ARG_DIR}/${proto}"
      VERBATIM)
    foreach(out IN LISTS outputs)
      if(out MATCHES "\\.cc$")
        list(APPEND sources ${out})
      else()
        list(APPEND headers ${out})
      endif()
    endforeach()
  endforeach()

  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/gen>
    $<BUILD_INTERFACE:${out_dir}>)
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf ${ARG_LIBS})
  if(ARG_GRPC)
    target_link_libraries(${target} PUBLIC gRPC::grpc++)
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
