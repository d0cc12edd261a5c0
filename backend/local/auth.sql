-- A stand-in for the hosted backend's auth schema, for local runs and tests:
-- users with bcrypt passwords, refresh tokens, PKCE flows, linked identities
-- and an outbox instead of a mail server. The wire stand-in in front of it
-- keeps no account rule of its own; every decision is made here.

create extension if not exists pgcrypto;
create schema auth;

-- The roles the hosted backend provides: requests run as one of them.
do $$ begin
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then create role authenticated nologin; end if;
  if not exists (select 1 from pg_roles where rolname = 'anon') then create role anon nologin; end if;
end $$;

create table auth.users (
  id uuid primary key default gen_random_uuid(),
  email text unique,
  encrypted_password text,
  email_confirmed_at timestamptz,
  raw_user_meta_data jsonb not null default '{}'::jsonb,
  created_at timestamptz not null default now()
);

create table auth.identities (
  user_id uuid not null references auth.users (id) on delete cascade,
  provider text not null,
  provider_id text not null,
  primary key (provider, provider_id)
);

create table auth.refresh_tokens (
  token text primary key,
  user_id uuid not null references auth.users (id) on delete cascade,
  revoked boolean not null default false,
  created_at timestamptz not null default now()
);

-- One browser or mail flow waiting for its code exchange.
create table auth.flow_state (
  auth_code text primary key default encode(gen_random_bytes(16), 'hex'),
  code_challenge text not null,
  flow text not null check (flow in ('signin', 'link', 'recovery')),
  provider text,
  user_id uuid references auth.users (id) on delete cascade,
  recovery_token text unique,
  ready boolean not null default false,
  used boolean not null default false,
  created_at timestamptz not null default now()
);

create table auth.outbox (
  id bigserial primary key,
  email text not null,
  kind text not null,
  link text not null,
  created_at timestamptz not null default now()
);

-- Which account the local provider signs in as, per provider.
create table auth.provider_accounts (
  provider text primary key,
  email text not null
);

create function auth.uid() returns uuid language sql stable as $$
  select nullif(current_setting('request.jwt.claims', true)::json ->> 'sub', '')::uuid;
$$;
grant usage on schema auth to authenticated, anon;
grant execute on function auth.uid() to authenticated, anon;

create function auth.user_json(target uuid) returns json language sql stable as $$
  select json_build_object(
    'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email,
    'email_confirmed_at', u.email_confirmed_at, 'user_metadata', u.raw_user_meta_data,
    'app_metadata', json_build_object('provider', 'email'),
    'identities', coalesce((select json_agg(json_build_object('provider', i.provider, 'user_id', i.user_id))
                            from auth.identities i where i.user_id = u.id), '[]'::json))
  from auth.users u where u.id = target;
$$;

create function auth.new_refresh_token(target uuid) returns text language sql as $$
  insert into auth.refresh_tokens (token, user_id) values (encode(gen_random_bytes(24), 'hex'), target)
  returning token;
$$;

create function auth.create_user(user_email text, user_password text, meta jsonb default '{}', confirmed boolean default true)
returns uuid language plpgsql as $$
declare
  created uuid;
begin
  insert into auth.users (email, encrypted_password, email_confirmed_at, raw_user_meta_data)
  values (lower(btrim(user_email)), crypt(user_password, gen_salt('bf', 6)),
          case when confirmed then now() end, coalesce(meta, '{}'))
  returning id into created;
  insert into auth.identities (user_id, provider, provider_id) values (created, 'email', created::text);
  return created;
end $$;

-- The password grant: the user id, or null for wrong credentials.
create function auth.password_grant(user_email text, user_password text) returns uuid language sql stable as $$
  select id from auth.users
  where email = lower(user_email) and encrypted_password is not null
    and encrypted_password = crypt(user_password, encrypted_password) and email_confirmed_at is not null;
$$;

-- Rotates a refresh token: the user id and a new token, nothing when unknown or revoked.
create function auth.refresh_grant(old_token text, out user_id uuid, out token text) language plpgsql as $$
begin
  update auth.refresh_tokens r set revoked = true where r.token = old_token and not r.revoked
  returning r.user_id into refresh_grant.user_id;
  if refresh_grant.user_id is not null then token := auth.new_refresh_token(refresh_grant.user_id); end if;
end $$;

create function auth.start_flow(challenge text, flow_kind text, flow_provider text, flow_user uuid)
returns text language sql as $$
  insert into auth.flow_state (code_challenge, flow, provider, user_id, ready)
  values (challenge, flow_kind, flow_provider, flow_user, flow_user is not null)
  returning auth_code;
$$;

-- The local provider: signs in (creating the account on first use) or links the
-- provider's account to the waiting flow's user.
create function auth.provider_callback(code text) returns void language plpgsql as $$
declare
  f auth.flow_state%rowtype;
  account_email text;
  target uuid;
begin
  select * into f from auth.flow_state where auth_code = code and not used;
  if not found then raise exception 'flow_not_found'; end if;
  select email into account_email from auth.provider_accounts where provider = f.provider;
  if account_email is null then raise exception 'provider_account_missing'; end if;
  if f.flow = 'link' then
    target := f.user_id;
  else
    select user_id into target from auth.identities where provider = f.provider and provider_id = account_email;
    if target is null then select id into target from auth.users where email = account_email; end if;
    if target is null then
      insert into auth.users (email, email_confirmed_at, raw_user_meta_data)
      values (account_email, now(), jsonb_build_object('full_name', split_part(account_email, '@', 1)))
      returning id into target;
    end if;
  end if;
  insert into auth.identities (user_id, provider, provider_id) values (target, f.provider, account_email)
  on conflict (provider, provider_id) do nothing;
  update auth.flow_state set user_id = target, ready = true where auth_code = code;
end $$;

-- The PKCE exchange: the flow's user and kind when code and verifier match.
create function auth.exchange_code(code text, verifier text, out user_id uuid, out flow text) language plpgsql as $$
declare
  f auth.flow_state%rowtype;
begin
  select * into f from auth.flow_state s
  where s.auth_code = code and s.ready and not s.used and s.created_at > now() - interval '10 minutes'
  for update;
  if not found then return; end if;
  if f.code_challenge <> translate(rtrim(encode(digest(verifier, 'sha256'), 'base64'), '='), '+/', '-_') then
    return;
  end if;
  update auth.flow_state set used = true where auth_code = code;
  user_id := f.user_id;
  flow := f.flow;
end $$;

-- A reset mail: only when the account exists, and the answer never says whether it does.
create function auth.request_recovery(user_email text, challenge text, redirect text, site text) returns void
language plpgsql as $$
declare
  target uuid;
  token text := encode(gen_random_bytes(16), 'hex');
begin
  select id into target from auth.users where email = lower(btrim(user_email));
  if target is null then return; end if;
  insert into auth.flow_state (code_challenge, flow, user_id, recovery_token)
  values (challenge, 'recovery', target, token);
  insert into auth.outbox (email, kind, link)
  values (lower(btrim(user_email)), 'recovery',
          site || '/auth/v1/verify?type=recovery&token=' || token || '&redirect_to=' || redirect);
end $$;

-- Following the mail's link: the code the browser brings back to the application.
create function auth.verify_recovery(token text) returns text language sql as $$
  update auth.flow_state set ready = true, recovery_token = null
  where recovery_token = token and not used and created_at > now() - interval '1 hour'
  returning auth_code;
$$;

create function auth.set_password(target uuid, new_password text) returns void language plpgsql as $$
begin
  if length(coalesce(new_password, '')) < 6 then raise exception 'weak_password'; end if;
  update auth.users set encrypted_password = crypt(new_password, gen_salt('bf', 6)) where id = target;
end $$;

create function auth.logout(target uuid) returns void language sql as $$
  update auth.refresh_tokens set revoked = true where user_id = target;
$$;
