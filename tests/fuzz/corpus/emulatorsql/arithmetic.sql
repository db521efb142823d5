SELECT 1e20, .5, 1e-5, 1-2, a-b, a--b
, x*-y/z FROM t