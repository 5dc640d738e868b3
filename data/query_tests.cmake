# The query road's tests build their application object on the seed database.
foreach(t kelo_query_query_run_test kelo_query_query_typing_test kelo_query_favorites_test
          kelo_query_browser_scan_test kelo_query_local_search_test)
  if(TARGET ${t})
    add_dependencies(${t} kelo_seed_database)
  endif()
endforeach()
