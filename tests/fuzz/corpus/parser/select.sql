select a.id, 'it''s' as x, "Col" from t -- note
where x >= 12.5 and y <> :p