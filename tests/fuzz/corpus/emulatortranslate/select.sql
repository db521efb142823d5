SELECT a.*, 'it''s' FROM t a WHERE x = :1 AND "Name" = :"q" -- c
/* b */